/*
 * Fetches a queue's PPD into a temporary file, opens it with ppdOpenFile, then removes the file.
 */
#include "platform/cups_ppd.h"

#include <unistd.h>

namespace zovk {

TempPpdFile::~TempPpdFile() { ::unlink(path_.c_str()); }

PpdPtr OpenQueuePpd(const std::string& queue) {
  const char* file = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!file) return nullptr;
  TempPpdFile temp(file);
  return PpdPtr(ppdOpenFile(temp.path().c_str()));
}

}  // namespace zovk
