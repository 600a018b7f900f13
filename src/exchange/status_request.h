#pragma once

#include <string>

#include "exchange/request_frame.h"
#include "platform/ui.h"

namespace zovk {

class TfrmMain;

// The version, ping and printer report requests: only the status of the answer counts.
// Runs the proxy, the attempts and the judgement on a set-up frame, reports what went wrong
// ("Could not connect", the error report titled with `report_subject`, or "Connection to URL
// ... failed") and closes the main window.
void RunStatusRequest(TfrmMain& form, Ui& ui, RequestFrame& frame, const std::string& url,
                      const std::string& report_subject, const RequestFrame::Attempt& attempt);

}  // namespace zovk
