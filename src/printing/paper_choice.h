#pragma once

#include <string>
#include <vector>

namespace zovk {

// Where a paper name stands among the PageSize choices that "lpoptions -l" lists.
struct PaperChoice {
  enum class Kind { kNoPageSizeLine, kNotListed, kFound };
  Kind kind = Kind::kNoPageSizeLine;
  int index = 0;  // kFound: the position in the printer's paper list (may lie past its end)
};

// Looks at the first line that contains "PageSize" (any letter case) only. Choices are compared
// exactly after each double quote became \" and every "*" was removed; a "custom..." choice
// written right after the colon counts but is left out of the paper list's positions.
PaperChoice FindPaperChoice(const std::vector<std::string>& lpoptions_lines, const std::string& paper_name);

}  // namespace zovk
