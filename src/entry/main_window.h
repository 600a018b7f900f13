#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/commands.h"
#include "exchange/server_exchange.h"
#include "platform/http_client.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/run_state.h"
#include "platform/tcp_socket.h"
#include "platform/ui.h"
#include "printing/job_printer.h"

namespace zovk {

// The platform objects a run works with; main.cpp owns the real ones, tests pass fakes.
struct Platform {
  Ui& ui;
  Printer& printer;
  HttpClientFactory& http;
  TcpSocketFactory& sockets;
  ProcessRunner& processes;
  RunState& run;
  PictureLoader& pictures;
  JobFiles& files;
};

// The main window, never shown in a normal run: the program's front. It owns the subsystems and
// carries out the commands of the command line through them.
class TfrmMain final : public Commands {
 public:
  // `socket_timeout_ms`: inactivity limit of one socket operation of a request.
  TfrmMain(const Platform& platform, std::vector<std::string> args, int socket_timeout_ms = 600000);

  // The first show: runs the command dispatcher to its end.
  void FormShow() { DispatchCommands(args_, *this); }
  // Marks the run as ending; the caller's work goes on. Further calls change nothing.
  void Close() override { platform_.run.Terminate(); }

  void ShowAboutBox() override;                                                       // about_box.cpp
  void RegisterUrlScheme() override;                                                  // url_scheme.cpp
  void StoreProxySetting(const std::string& key, const std::string& value) override;  // proxy_setting.cpp
  std::string ReadProxySetting(const std::string& key) override;                      // proxy_setting.cpp
  void ProcessPrintJob(const std::string& url) override;
  void Ping(const std::string& url) override { exchange_.Ping(url); }
  void SendInstalledVersion(const std::string& url) override { exchange_.SendInstalledVersion(url); }
  void SendInstalledPrinters(const std::string& url) override;
  void SendInstalledPrintersInfo(const std::string& url) override;
  void ProcessClientPrintJob(std::string_view record) { printer_.ProcessClientPrintJob(record); }

  JobPrinter& Printing() { return printer_; }

 private:
  Platform platform_;
  std::vector<std::string> args_;  // the command-line arguments, program name not counted
  JobPrinter printer_;
  ServerExchange exchange_;
};

}  // namespace zovk
