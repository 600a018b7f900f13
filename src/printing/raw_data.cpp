#include <memory>
#include <string>
#include <string_view>

#include "entry/main_window.h"
#include "platform/int_text.h"
#include "platform/temp_files.h"

namespace zovk {
namespace {

constexpr int kNetworkConnectTimeoutMs = 1500;

}  // namespace

// "PCC=" + digits + one dropped byte (normally "|") + printer data. Digits that run to the end
// of the content leave no printer data: "PCC=12" reads like "PCC=12|".
int TfrmMain::ParseCopiesPrefix(std::string_view content) {
  int copies = 1;
  size_t start = 0;
  if (content.size() > 6 && content.substr(0, 4) == "PCC=") {
    size_t i = 4;
    while (i < content.size() && content[i] != '|' && content[i] >= '0' && content[i] <= '9') ++i;
    const std::string_view digits = content.substr(4, i - 4);
    start = i < content.size() ? i + 1 : content.size();
    copies = StrToInt(digits);  // no digits, or too many for 32 bits: ConvertError
  }
  RawDataStart = static_cast<int>(start);
  return copies;
}

void TfrmMain::PrintRawCommands(std::string_view content) {
  const int copies = ParseCopiesPrefix(content);
  const std::string_view data = content.substr(static_cast<size_t>(RawDataStart));
  const std::string path = SaveBytesToTempFile(NewGuidText(), data);
  const std::string queue = QueueName(platform_.printer.PrinterName());
  // An argument vector, not a shell line: the queue name and the path are data. lpr's verdict is
  // not looked at; the spooler reports its own failures.
  platform_.processes.Run({"lpr", "-#" + std::to_string(copies), "-P" + queue, "-o", "raw", path});
}

bool TfrmMain::PrintToNetworkPrinter(const std::string& address, int port, std::string_view content) {
  bool result = true;
  const int copies = ParseCopiesPrefix(content);
  const std::string_view data = content.substr(static_cast<size_t>(RawDataStart));
  const auto show = [this](const std::string& text) {
    platform_.ui.MessageBox("Quillora Error", text, MessageKind::kError);
  };

  for (int copy = 0; copy < copies; ++copy) {
    std::unique_ptr<TcpSocket> socket;
    try {
      socket = platform_.sockets.Create();
      const int rc = socket->Connect(address, port, kNetworkConnectTimeoutMs);
      if (rc == 0) {
        socket->Send(data);
      } else {
        show("Could not connect to \"" + address + "\". Connection Error: " + std::to_string(rc));
        result = false;
      }
    } catch (const SocketError& e) {
      show("Could not connect to \"" + address + "\".\r\nError: " + std::to_string(e.code()) + " - " +
           e.what());
      result = false;
    } catch (...) {
      if (socket) socket->Close(true);
      throw;
    }
    if (socket) socket->Close(true);
  }
  return result;
}

}  // namespace zovk
