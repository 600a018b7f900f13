#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace zovk {

// The most of a body the report shows; the rest is counted, not shown.
inline constexpr std::size_t ErrorReportBodyLimit = 64 * 1024;

// The text of the error report: first line, header line, body (at most ErrorReportBodyLimit
// bytes of it, then "... [N more bytes not shown]" on a line of its own).
std::string ComposeErrorReport(const std::string& first_line, const std::vector<std::string>& headers,
                               const std::string& body);

// Shows the error report window; returns when it is closed.
void ShowErrorReport(Ui& ui, const std::string& first_line, const std::vector<std::string>& headers,
                     const std::string& body);

}  // namespace zovk
