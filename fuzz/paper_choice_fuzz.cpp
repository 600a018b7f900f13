// The PageSize choice line. Input: lpoptions lines, the last one being the paper name. A found
// paper is really a choice of the first PageSize line.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/strict_split.h"
#include "platform/text.h"
#include "printing/paper_choice.h"

using namespace zovk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines = fuzz::SplitAt(fuzz::AsText(data, size), '\n');
  const std::string paper = lines.back();
  lines.pop_back();
  const PaperChoice choice = FindPaperChoice(lines, paper);
  const std::string* page_size_line = nullptr;
  for (const std::string& line : lines) {
    if (AsciiIContains(line, "PageSize")) {
      page_size_line = &line;
      break;
    }
  }
  if (page_size_line == nullptr) {
    FUZZ_CHECK(choice.kind == PaperChoice::Kind::kNoPageSizeLine);
    return 0;
  }
  FUZZ_CHECK(choice.kind != PaperChoice::Kind::kNoPageSizeLine);
  if (choice.kind == PaperChoice::Kind::kFound) {
    FUZZ_CHECK(choice.index >= 0);
    // Stars are dropped before the comparison, so a found name has none; one without quotes
    // stands in the line as written once the line's stars are gone.
    FUZZ_CHECK(paper.find('*') == std::string::npos);
    std::string line_without_stars;
    for (const char c : *page_size_line) {
      if (c != '*') line_without_stars += c;
    }
    if (paper.find('"') == std::string::npos) {
      FUZZ_CHECK(line_without_stars.find(paper) != std::string::npos);
    }
    // Within the choices of the line (a "custom..." first choice takes no position).
    const std::size_t colon = page_size_line->find(':');
    const std::string_view after =
        std::string_view(*page_size_line).substr(colon == std::string::npos ? 0 : colon + 1);
    std::size_t choices = 0;
    for (const std::string& field : StrictSplit(after, ' ')) choices += field.empty() ? 0 : 1;
    FUZZ_CHECK(static_cast<std::size_t>(choice.index) < choices);
  } else {
    FUZZ_CHECK(choice.index == 0);
  }
  return 0;
}
