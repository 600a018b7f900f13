#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/temp_files.h"
#include "printing/copies_prefix.h"
#include "printing/job_printer.h"
#include "printing/print_command.h"

namespace zovk {
namespace {

constexpr int kNetworkConnectTimeoutMs = 1500;

// One copy on a connection of its own; the message for the user when it failed.
std::optional<std::string> SendNetworkCopy(TcpSocketFactory& sockets, const std::string& address, int port,
                                           std::string_view data) {
  std::unique_ptr<TcpSocket> socket;
  std::optional<std::string> failure;
  try {
    socket = sockets.Create();
    const int rc = socket->Connect(address, port, kNetworkConnectTimeoutMs);
    if (rc == 0) {
      socket->Send(data);
    } else {
      failure = "Could not connect to \"" + address + "\". Connection Error: " + std::to_string(rc);
    }
  } catch (const SocketError& e) {
    failure =
        "Could not connect to \"" + address + "\".\r\nError: " + std::to_string(e.code()) + " - " + e.what();
  } catch (...) {
    if (socket) socket->Close(true);
    throw;
  }
  if (socket) socket->Close(true);
  return failure;
}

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
  const auto [copies, data] = ParseCopiesPrefix(content);
  // A page chooses the host, the port and the count: a bound keeps it from making the run a
  // stream of connections.
  if (const auto refusal = TooManyCopiesMessage(copies)) {
    ShowError(*refusal);
    return false;
  }

  // The first copy that fails ends the record: the next ones would meet the same printer, each
  // with a box of its own and up to the inactivity limit of waiting.
  for (int copy = 0; copy < copies; ++copy) {
    if (const auto failure = SendNetworkCopy(sockets_, address, port, data)) {
      ShowError(copies > 1
                    ? *failure + "\r\nCopies sent: " + std::to_string(copy) + " of " + std::to_string(copies)
                    : *failure);
      return false;
    }
  }
  return true;
}

}  // namespace zovk
