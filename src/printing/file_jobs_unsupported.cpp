// Single files ("zovPF:") and file groups ("zovPFG:") are printed by paths this version does not
// have yet. They are refused openly, never reported as printed; the file printing work replaces
// this file.
#include "printing/job_printer.h"

namespace zovk {

void JobPrinter::PrintSingleFile(std::string_view) {
  ShowError("Printing a single file is not supported by this version.");
  Close();
}

void JobPrinter::PrintFileGroup(std::string_view) {
  ShowError("Printing a file group is not supported by this version.");
  Close();
}

}  // namespace zovk
