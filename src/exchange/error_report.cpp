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

// The first ErrorReportBodyLimit bytes of the body, cut before a UTF-8 sequence that would not
// fit, and how much was left out.
std::string ShownBody(const std::string& body) {
  if (body.size() <= ErrorReportBodyLimit) return body;
  size_t cut = ErrorReportBodyLimit;
  for (size_t back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80;
       ++back) {
    --cut;
  }
  if ((static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) cut = ErrorReportBodyLimit;  // not UTF-8 anyway
  return body.substr(0, cut) + "\r\n... [" + std::to_string(body.size() - cut) + " more bytes not shown]";
}

}  // namespace

std::string ComposeErrorReport(const std::string& first_line, const std::vector<std::string>& headers,
                               const std::string& body) {
  return first_line + "\r\n\r\nHeaders received from that URL:\r\n\r\n" + HeaderLine(headers) +
         "\r\n\r\nContent received from that URL:\r\n\r\n" + ShownBody(body);
}

void ShowErrorReport(Ui& ui, const std::string& first_line, const std::vector<std::string>& headers,
                     const std::string& body) {
  ui.ShowErrorReportWindow(ComposeErrorReport(first_line, headers, body));
}

}  // namespace zovk
