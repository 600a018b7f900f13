/*
 * Finds where a paper name stands in the PageSize line of "lpoptions -l" output.
 */
#include "printing/paper_choice.h"

#include <string_view>

#include "platform/strict_split.h"
#include "platform/text.h"

namespace zovk {
namespace {

// A listed "*A4" compares equal to "A4", and quotes match the form the paper name uses.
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
    if (!AsciiIContains(line, "PageSize")) continue;
    const size_t colon = line.find(':');
    const std::string_view choices =
        colon == std::string::npos ? std::string_view(line) : std::string_view(line).substr(colon + 1);
    const std::vector<std::string> fields = StrictSplit(choices, ' ');
    // For choices "Custom.WxH A4 Letter" with custom as field 0, offset is 1, so Letter gets n 2
    // less 1: index 1.
    int n = 0;
    int offset = 0;
    for (size_t pos = 0; pos < fields.size(); ++pos) {
      if (fields[pos].empty()) continue;
      const std::string choice = ChoiceOf(fields[pos]);
      if (pos == 0 && AsciiIStartsWith(choice, "custom")) {
        offset = 1;
      } else if (choice == paper_name) {
        return {PaperChoice::Kind::kFound, n - offset};
      }
      ++n;
    }
    // Only the first PageSize line is read; a name missing from it is kNotListed.
    return {PaperChoice::Kind::kNotListed, 0};
  }
  return {};
}

}  // namespace zovk
