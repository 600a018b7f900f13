#include "entry/program_main.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "app_texts.h"

namespace zovk {

namespace {

// The default report of an exception that reached start-up. When even the message box cannot
// show (no display), the Ui has written the message to standard error; the reason follows.
void ReportException(Ui& ui, const std::string& message) {
  try {
    ui.MessageBox(AppTitle, message, MessageKind::kError);
  } catch (const std::exception& e) {
    if (message != e.what()) std::fprintf(stderr, "zovk4: %s\n", e.what());
  }
}

}  // namespace

int ProgramMain(const Platform& platform, std::vector<std::string> args) {
  TfrmMain frmMain(platform, std::move(args));
  try {
    frmMain.FormShow();
  } catch (const std::exception& e) {
    ReportException(platform.ui, e.what());
    return 1;
  } catch (...) {
    ReportException(platform.ui, "Unknown error");
    return 1;
  }
  return 0;
}

}  // namespace zovk
