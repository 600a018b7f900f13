#include "exchange/status_request.h"

#include <exception>

#include "entry/app_constants.h"
#include "entry/main_window.h"
#include "exchange/error_report.h"

namespace zovk {

void RunStatusRequest(TfrmMain& form, Ui& ui, RequestFrame& frame, const std::string& url,
                      const std::string& report_subject, const RequestFrame::Attempt& attempt) {
  try {
    try {
      frame.ApplyProxy();
      const int status = frame.RunAttempts(attempt);
      if (status == -1) {
        ui.MessageBox(ErrorCaption, "Could not connect to the URL '" + url + "'.", MessageKind::kError);
      } else if (status < 200 || status > 299) {
        ShowErrorReport(ui,
                        "Quillora Error: Failed to send " + report_subject + " to the URL " + url +
                            " (Status Code: " + std::to_string(status) + ").",
                        frame.ResponseHeaders(), frame.Body());
        form.Close();
      }
    } catch (...) {
      frame.Release();
      throw;
    }
    frame.Release();
    form.Close();
  } catch (const std::exception& e) {
    ui.MessageBox(ErrorCaption, "Connection to URL '" + url + "' failed.\r\nError Description: " + e.what(),
                  MessageKind::kError);
    form.Close();
  }
}

}  // namespace zovk
