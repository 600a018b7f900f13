#include <exception>
#include <string>

#include "app_texts.h"
#include "exchange/error_report.h"
#include "exchange/server_exchange.h"

namespace zovk {

ServerExchange::ServerExchange(Ui& ui, HttpClientFactory& http, RunState& run,
                               ProxySettingReader proxy_settings, int socket_timeout_ms)
    : ui_(ui),
      http_(http),
      run_(run),
      proxy_settings_(std::move(proxy_settings)),
      socket_timeout_ms_(socket_timeout_ms) {}

// Runs the proxy, the attempts and the judgement on a set-up frame, reports what went wrong
// ("Could not connect", the error report titled with `report_subject`, or "Connection to URL
// ... failed") and ends the run.
void ServerExchange::RunStatusRequest(RequestFrame& frame, const std::string& url,
                                      const std::string& report_subject,
                                      const RequestFrame::Attempt& attempt) {
  try {
    try {
      frame.ApplyProxy(proxy_settings_);
      const int status = frame.RunAttempts(attempt);
      if (status == -1) {
        ui_.MessageBox(ErrorCaption, "Could not connect to the URL '" + url + "'.", MessageKind::kError);
      } else if (status < 200 || status > 299) {
        ShowErrorReport(ui_,
                        "Quillora Error: Failed to send " + report_subject + " to the URL " + url +
                            " (Status Code: " + std::to_string(status) + ").",
                        frame.ResponseHeaders(), frame.Body());
        run_.Terminate();
      }
    } catch (...) {
      frame.Release();
      throw;
    }
    frame.Release();
    run_.Terminate();
  } catch (const std::exception& e) {
    ui_.MessageBox(ErrorCaption, "Connection to URL '" + url + "' failed.\r\nError Description: " + e.what(),
                   MessageKind::kError);
    run_.Terminate();
  }
}

}  // namespace zovk
