#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

namespace zovk {

// The text of the error report: first line, header line, body.
std::string ComposeErrorReport(const std::string& first_line, const std::vector<std::string>& headers,
                               const std::string& body);

// Shows the error report window; returns when it is closed.
void ShowErrorReport(Ui& ui, const std::string& first_line, const std::vector<std::string>& headers,
                     const std::string& body);

}  // namespace zovk
