#include "platform/cups_support.h"

#include <algorithm>
#include <cctype>

namespace zovk {

std::string CupsError() {
  if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    // libcups reports the socket's errno here, which says little on its own.
    return std::string("the scheduler at ") + cupsServer() + " cannot be reached";
  }
  const char* text = cupsLastErrorString();
  return (text && *text) ? text : ippErrorString(cupsLastError());
}

}  // namespace zovk
