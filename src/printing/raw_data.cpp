#include <memory>
#include <string>
#include <string_view>

#include "platform/temp_files.h"
#include "printing/copies_prefix.h"
#include "printing/job_printer.h"
#include "printing/print_command.h"

namespace zovk {
namespace {

constexpr int kNetworkConnectTimeoutMs = 1500;

}  // namespace

void JobPrinter::PrintRawCommands(std::string_view content) {
  const auto [copies, data] = ParseCopiesPrefix(content);
  if (const auto refusal = TooManyCopiesMessage(copies)) {
    ShowError(*refusal);
    return;
  }
  // No copies is the job's way to print nothing: no file either, lpr would only refuse the count.
  if (copies < 1) return;
  const std::string queue = QueueName(printer_.PrinterName());
  if (const auto refusal = NoQueueMessage(queue)) {
    ShowError(*refusal);
    return;
  }
  const std::string path = files_.SaveBytesToTempFile(NewGuidText(), data);
  // An argument vector, not a shell line: the queue name and the path are data.
  RunPrintCommand(processes_, ui_, {"lpr", "-#" + std::to_string(copies), "-P" + queue, "-o", "raw", path});
}

bool JobPrinter::PrintToNetworkPrinter(const std::string& address, int port, std::string_view content) {
  bool result = true;
  const auto [copies, data] = ParseCopiesPrefix(content);
  // A page chooses the host, the port and the count: a bound keeps it from making the run a
  // stream of connections (or of boxes, one per refused copy).
  if (const auto refusal = TooManyCopiesMessage(copies)) {
    ShowError(*refusal);
    return false;
  }

  for (int copy = 0; copy < copies; ++copy) {
    std::unique_ptr<TcpSocket> socket;
    try {
      socket = sockets_.Create();
      const int rc = socket->Connect(address, port, kNetworkConnectTimeoutMs);
      if (rc == 0) {
        socket->Send(data);
      } else {
        ShowError("Could not connect to \"" + address + "\". Connection Error: " + std::to_string(rc));
        result = false;
      }
    } catch (const SocketError& e) {
      ShowError("Could not connect to \"" + address + "\".\r\nError: " + std::to_string(e.code()) + " - " +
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
