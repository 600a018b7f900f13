#include <exception>
#include <optional>
#include <string>

#include "app_texts.h"
#include "exchange/error_report.h"
#include "exchange/job_container.h"
#include "exchange/server_exchange.h"

namespace zovk {

void ServerExchange::ProcessPrintJob(const std::string& url, const RecordSink& print_record) {
  Ui& ui = ui_;
  RequestFrame frame(http_, url, socket_timeout_ms_);
  std::optional<JobContainer> container;
  try {
    try {
      frame.ApplyProxy(proxy_settings_);
      // A container starts over with each attempt: bytes of an answer that broke off would
      // otherwise stand before the next answer and be cut into records.
      const int status = frame.RunAttempts([&url](HttpClient& client, std::string& body) {
        body.clear();
        return client.Get(url, body);
      });
      if (status == -1) {
        ui.MessageBox(ErrorCaption,
                      "Unable to connect to '" + url + "'. The print job process was cancelled.\r\n" +
                          "Error Description: " + frame.FirstFailure(),
                      MessageKind::kError);
        run_.Terminate();
        frame.Release();
        return;
      }
      if (status >= 200 && status <= 299) container = JobContainer::Parse(frame.Body());
      if (!container) {
        ShowErrorReport(ui,
                        "Quillora Error: The URL " + url + " is not valid (Status Code: " +
                            std::to_string(status) + "). The print job process was cancelled.",
                        frame.ResponseHeaders(), frame.Body());
        run_.Terminate();
        frame.Release();
        return;
      }
    } catch (...) {
      frame.Release();
      throw;
    }
    // No connection stays open while the records print.
    frame.Release();
  } catch (const std::exception& e) {
    ui.MessageBox(ErrorCaption,
                  "The URL '" + url + "' is not valid. The print job process was cancelled.\r\n" +
                      "Error Description: " + e.what(),
                  MessageKind::kError);
    run_.Terminate();
    return;
  }
  // Failures of the printing paths are theirs to report; what they let through ends the run here.
  for (std::size_t k = 0; k < container->RecordCount(); ++k) print_record(container->Record(k));
  run_.Terminate();
}

}  // namespace zovk
