#include "printing/paper_choice.h"

#include <string_view>

#include "platform/strict_split.h"

namespace zovk {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && Lower(text[i + k]) == Lower(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

std::string ChoiceOf(std::string_view field) {
  std::string choice;
  for (const char c : field) {
    if (c == '"') {
      choice += "\\\"";
    } else if (c != '*') {
      choice += c;
    }
  }
  return choice;
}

}  // namespace

PaperChoice FindPaperChoice(const std::vector<std::string>& lpoptions_lines, const std::string& paper_name) {
  for (const std::string& line : lpoptions_lines) {
    if (!ContainsIgnoringCase(line, "PageSize")) continue;
    const size_t colon = line.find(':');
    const std::string_view choices =
        colon == std::string::npos ? std::string_view(line) : std::string_view(line).substr(colon + 1);
    const std::vector<std::string> fields = StrictSplit(choices, ' ');
    int n = 0;
    int offset = 0;
    for (size_t pos = 0; pos < fields.size(); ++pos) {
      if (fields[pos].empty()) continue;
      const std::string choice = ChoiceOf(fields[pos]);
      if (pos == 0 && choice.size() >= 6 && ContainsIgnoringCase(choice.substr(0, 6), "custom")) {
        offset = 1;
      } else if (choice == paper_name) {
        return {PaperChoice::Kind::kFound, n - offset};
      }
      ++n;
    }
    return {PaperChoice::Kind::kNotListed, 0};
  }
  return {};
}

}  // namespace zovk
