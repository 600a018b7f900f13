#pragma once

// Small owners and helpers shared by the libcups code of the printer object.

#include <cups/cups.h>

#include <string>
#include <string_view>

#include "platform/c_resource.h"

namespace zovk {

using IppPtr = CResource<ipp_t, ippDelete>;
using DestInfoPtr = CResource<cups_dinfo_t, cupsFreeDestInfo>;

// A cups_dest_t array with its count (cupsGetDests2, or one destination of cupsGetNamedDest).
class CupsDests {
 public:
  CupsDests(int count, cups_dest_t* dests) : count_(dests ? count : 0), dests_(dests) {}
  ~CupsDests() { cupsFreeDests(count_, dests_); }
  CupsDests(const CupsDests&) = delete;
  CupsDests& operator=(const CupsDests&) = delete;
  int size() const { return count_; }
  const cups_dest_t* get(int i) const { return &dests_[i]; }

 private:
  int count_;
  cups_dest_t* dests_;
};

// Job options for cupsCreateDestJob.
class CupsOptions {
 public:
  CupsOptions() = default;
  ~CupsOptions() { cupsFreeOptions(count_, options_); }
  CupsOptions(const CupsOptions&) = delete;
  CupsOptions& operator=(const CupsOptions&) = delete;
  void Add(const std::string& name, const std::string& value) {
    count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t* get() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

// The text of libcups' last error.
std::string CupsError();

}  // namespace zovk
