/*
 * Registers the program as the handler of a URL scheme by writing three keys with gconftool-2 and
 * then refreshing the desktop database, all through the platform's process runner.
 */
#include <string>
#include <vector>

#include "app_texts.h"
#include "entry/main_window.h"

namespace zovk {

namespace {
constexpr char kKeys[] = "/desktop/gnome/url-handlers/quilloraiv/";
}

void TfrmMain::RegisterUrlScheme() {
  ProcessRunner& runner = platform_.processes;
  const std::string keys = kKeys;
  // A non-zero exit of this first write is taken to mean the tool is missing; the user is told,
  // and the other writes are skipped.
  if (runner.Run({"gconftool-2", "-t", "string", "-s", keys + "command", "/usr/bin/zovk4 %s"}) != 0) {
    platform_.ui.MessageBox(RegistrationErrorCaption,
                            "ZOVK could not register quilloraiv protocol. gconftool-2 utility is required.",
                            MessageKind::kError);
    return;
  }
  // Only the first command is judged; the rest may fail without notice.
  runner.Run({"gconftool-2", "-t", "bool", "-s", keys + "needs_terminal", "false"});
  runner.Run({"gconftool-2", "-t", "bool", "-s", keys + "enabled", "true"});
  runner.Run({"update-desktop-database"});
}

}  // namespace zovk
