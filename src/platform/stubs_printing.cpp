// Scaffolding until the job printer lands; that work deletes this file.
#include <stdexcept>

#include "entry/main_window.h"
#include "platform/gtk_ui.h"
#include "platform/posix_tcp_socket.h"

namespace zovk {
std::optional<PrintDialogChoice> GtkUi::ShowPrintDialog() { throw std::logic_error("not built yet"); }
std::unique_ptr<TcpSocket> PosixTcpSocketFactory::Create() { throw std::logic_error("not built yet"); }
void TfrmMain::ProcessClientPrintJob(std::string_view) { throw std::logic_error("not built yet"); }
}  // namespace zovk
