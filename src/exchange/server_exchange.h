#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "exchange/proxy_application.h"
#include "exchange/request_frame.h"
#include "platform/http_client.h"
#include "platform/run_state.h"
#include "platform/ui.h"

namespace zovk {

// The requests to the web application. Each one reports its own failures and then asks the run
// to end (RunState); what a printing path lets through passes on to the caller.
class ServerExchange {
 public:
  // Hands one job record to the job printer; the view is valid for the call only.
  using RecordSink = std::function<void(std::string_view record)>;
  // Builds the printer names payload; called once per attempt.
  using Payload = std::function<std::string()>;

  // `socket_timeout_ms`: inactivity limit of one socket operation of a request.
  ServerExchange(Ui& ui, HttpClientFactory& http, RunState& run, ProxySettingReader proxy_settings,
                 int socket_timeout_ms = 600000);

  void ProcessPrintJob(const std::string& url, const RecordSink& print_record);     // print_download.cpp
  void Ping(const std::string& url);                                                // version_request.cpp
  void SendInstalledVersion(const std::string& url);                                // version_request.cpp
  void SendInstalledPrinters(const std::string& url, const Payload& names_base64);  // printer_reports.cpp
  void SendInstalledPrintersInfo(const std::string& url, const std::string& info_base64);

 private:
  // The version and report requests: only the status of the answer counts.
  void RunStatusRequest(RequestFrame& frame, const std::string& url, const std::string& report_subject,
                        const RequestFrame::Attempt& attempt);  // status_request.cpp

  Ui& ui_;
  HttpClientFactory& http_;
  RunState& run_;
  ProxySettingReader proxy_settings_;
  int socket_timeout_ms_;
};

}  // namespace zovk
