#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/run_state.h"
#include "platform/tcp_socket.h"
#include "platform/ui.h"

namespace zovk {

// The platform objects a run works with; main.cpp owns the real ones, tests pass fakes.
struct Platform {
  Ui& ui;
  Printer& printer;
  HttpClientFactory& http;
  TcpSocketFactory& sockets;
  ProcessRunner& processes;
  RunState& run;
};

// The main window. It is never shown in a normal run; its methods are the program's operations.
// The methods are defined in the file of the subsystem they belong to.
class TfrmMain {
 public:
  TfrmMain(const Platform& platform, std::vector<std::string> args);
  virtual ~TfrmMain() = default;
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  // --- start-up and main window (entry/main_window.cpp)
  // Marks the run as ending; the caller's work goes on. Further calls change nothing.
  void Close();
  bool Closed() const { return platform_.run.Terminating(); }
  void FormClick() { Close(); }
  void Image1Click() { Close(); }
  const std::string& lblVersion() const { return lbl_version_; }
  bool Visible() const { return visible_; }

  // --- command dispatcher (entry/dispatcher.cpp)
  void FormShow();

  // Operations the dispatcher calls. Virtual so that dispatcher tests can record the calls.
  virtual void ShowAboutBox();                                         // entry/about_box.cpp
  virtual void RegisterUrlScheme();                                    // entry/url_scheme.cpp
  virtual void StoreProxySetting(const std::string& key, const std::string& value);  // entry/proxy_setting.cpp
  virtual void ProcessPrintJob(const std::string& url);                // exchange/print_download.cpp
  virtual void Ping(const std::string& url);                           // exchange/version_request.cpp
  virtual void SendInstalledVersion(const std::string& url);           // exchange/version_request.cpp
  virtual void SendInstalledPrinters(const std::string& url);          // exchange/printer_reports.cpp
  virtual void SendInstalledPrintersInfo(const std::string& url);      // exchange/printer_reports.cpp

  // --- job printer (printing/job_printer.cpp)
  // Prints one job record; `record` stays valid for the call only.
  virtual void ProcessClientPrintJob(std::string_view record);
  bool SelectPrinterByName(const std::string& name);

  // --- raw printer data (printing/raw_data.cpp)
  int ParseCopiesPrefix(std::string_view content);
  void PrintRawCommands(std::string_view content);
  bool PrintToNetworkPrinter(const std::string& address, int port, std::string_view content);

  // --- single files and file groups (printing/file_jobs_unsupported.cpp until they are built)
  void PrintSingleFile(std::string_view content);
  void PrintFileGroup(std::string_view content);

  // Job state: lives for the whole run, never reset between jobs.
  std::string JobTrayName;
  std::string JobPaperName;
  bool PrinterChosenByDialog = false;
  int RawDataStart = 0;

  // Inactivity limit of one socket operation of a request; tests shorten it.
  int SocketTimeoutMs = 600000;

 protected:
  Platform platform_;
  std::vector<std::string> args_;  // the command-line arguments, program name not counted

 private:
  std::string lbl_version_ = "[Version]";
  bool visible_ = true;
};

}  // namespace zovk
