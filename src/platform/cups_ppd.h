#pragma once

// A queue's PPD file. The ppd* calls are deprecated but still the way to read a queue's papers,
// trays and defaults.

#include <cups/cups.h>
#include <cups/ppd.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/c_resource.h"

namespace zovk {

using PpdPtr = CResource<ppd_file_t, ppdClose>;

// cupsGetPPD2 hands out a temporary file (or a symbolic link to the scheduler's copy) that the
// caller removes.
class TempPpdFile {
 public:
  explicit TempPpdFile(std::string path) : path_(std::move(path)) {}
  ~TempPpdFile();
  TempPpdFile(const TempPpdFile&) = delete;
  TempPpdFile& operator=(const TempPpdFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The PPD of a queue, opened; empty for a queue without one (a raw queue).
PpdPtr OpenQueuePpd(const std::string& queue);

}  // namespace zovk
