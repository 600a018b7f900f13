// Images and ".wtxt" text jobs are drawn on the printer canvas by paths this version does not
// have yet: refused openly, nothing printed.
#include "printing/job_printer.h"

namespace zovk {

void JobPrinter::PrintImageFile(const std::string&, int) {
  ShowError("Printing images and text jobs is not supported by this version.");
}

void JobPrinter::PrintTextFile(const std::string&, int) {
  ShowError("Printing images and text jobs is not supported by this version.");
}

}  // namespace zovk
