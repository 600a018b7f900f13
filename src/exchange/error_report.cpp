#include "exchange/error_report.h"

namespace zovk {
namespace {

bool NeedsQuotes(const std::string& entry) {
  for (const char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 32 || c == '"' || c == ',') return true;
  }
  return false;
}

// The entries as one comma-delimited line; an entry with a control character, a blank, a double
// quote or a comma is quoted with its double quotes doubled.
std::string HeaderLine(const std::vector<std::string>& headers) {
  if (headers.size() == 1 && headers[0].empty()) return "\"\"";
  std::string line;
  for (size_t i = 0; i < headers.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& entry = headers[i];
    if (!NeedsQuotes(entry)) {
      line += entry;
      continue;
    }
    line += '"';
    for (const char c : entry) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

}  // namespace

std::string ComposeErrorReport(const std::string& first_line, const std::vector<std::string>& headers,
                               const std::string& body) {
  return first_line + "\r\n\r\nHeaders received from that URL:\r\n\r\n" + HeaderLine(headers) +
         "\r\n\r\nContent received from that URL:\r\n\r\n" + body;
}

void ShowErrorReport(Ui& ui, const std::string& first_line, const std::vector<std::string>& headers,
                     const std::string& body) {
  ui.ShowErrorReportWindow(ComposeErrorReport(first_line, headers, body));
}

}  // namespace zovk
