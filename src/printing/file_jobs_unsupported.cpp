// Single files ("zovPF:") and file groups ("zovPFG:") are printed by paths this version does not
// have yet. They are refused openly, never reported as printed; the file printing work replaces
// this file.
#include "entry/main_window.h"

namespace zovk {

void TfrmMain::PrintSingleFile(std::string_view) {
  platform_.ui.MessageBox("Quillora Error", "Printing a single file is not supported by this version.",
                          MessageKind::kError);
  Close();
}

void TfrmMain::PrintFileGroup(std::string_view) {
  platform_.ui.MessageBox("Quillora Error", "Printing a file group is not supported by this version.",
                          MessageKind::kError);
  Close();
}

}  // namespace zovk
