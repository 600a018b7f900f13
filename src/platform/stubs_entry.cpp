// Scaffolding until the command entry lands; the entry work deletes this file.
#include <stdexcept>

#include "entry/main_window.h"
#include "entry/miscutils.h"
#include "entry/program_main.h"
#include "entry/proxy_setting.h"
#include "platform/gtk_ui.h"

namespace zovk {
// Each definition below raises std::logic_error at once without using its arguments. This covers
// the message box, the toolkit setup, ProgramMain, the main window's handlers and the proxy and
// URL helpers, so none of them returns a value or has any other effect.
void GtkUi::MessageBox(const std::string&, const std::string&, MessageKind) { throw std::logic_error("not built yet"); }
void GtkUi::EnsureGtk() { throw std::logic_error("not built yet"); }
// ProgramMain never returns a status, so a run that reaches it ends with this exception.
int ProgramMain(const Platform&, std::vector<std::string>) { throw std::logic_error("not built yet"); }
void TfrmMain::FormShow() { throw std::logic_error("not built yet"); }
void TfrmMain::ShowAboutBox() { throw std::logic_error("not built yet"); }
void TfrmMain::RegisterUrlScheme() { throw std::logic_error("not built yet"); }
void TfrmMain::StoreProxySetting(const std::string&, const std::string&) { throw std::logic_error("not built yet"); }
std::string ProxySetting(const std::string&, const std::string&) { throw std::logic_error("not built yet"); }
std::string ProxySettingsPath() { throw std::logic_error("not built yet"); }
std::string EscapeUrlChars(std::string_view) { throw std::logic_error("not built yet"); }
}  // namespace zovk
