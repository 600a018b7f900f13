// Scaffolding until the server exchange lands; that work deletes this file.
#include <stdexcept>

#include "entry/main_window.h"
#include "exchange/error_report.h"
#include "platform/gtk_ui.h"

namespace zovk {
// The error report window and the main window's print job, ping, version and printer handlers each
// raise std::logic_error at once and ignore the string they are given, so none of them shows or
// sends anything.
void GtkUi::ShowErrorReportWindow(const std::string&) { throw std::logic_error("not built yet"); }
void TfrmMain::ProcessPrintJob(const std::string&) { throw std::logic_error("not built yet"); }
void TfrmMain::Ping(const std::string&) { throw std::logic_error("not built yet"); }
void TfrmMain::SendInstalledVersion(const std::string&) { throw std::logic_error("not built yet"); }
void TfrmMain::SendInstalledPrinters(const std::string&) { throw std::logic_error("not built yet"); }
void TfrmMain::SendInstalledPrintersInfo(const std::string&) { throw std::logic_error("not built yet"); }
}  // namespace zovk
