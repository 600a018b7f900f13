#pragma once

// Small owners and helpers shared by the libcups code of the printer object.

#include <cups/cups.h>

#include <memory>
#include <string>
#include <string_view>

namespace zovk {

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

struct DestInfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

// The text of libcups' last error.
std::string CupsError();

}  // namespace zovk
