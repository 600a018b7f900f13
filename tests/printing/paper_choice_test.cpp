/*
 * Tests FindPaperChoice, which looks for the first output line naming PageSize and reports whether
 * a paper keyword is listed there and, if so, at which position. The kind tells the three outcomes
 * apart: found, not listed, or no PageSize line at all. The cases fix how positions are counted
 * around a leading Custom entry, a '*' default mark, doubled blanks and a line without a colon.
 * Keyword comparison is case sensitive, while the PageSize test on the option part is not.
 */
#include "printing/paper_choice.h"

#include <gtest/gtest.h>

namespace zovk {
namespace {

using Kind = PaperChoice::Kind;

// A Custom entry right after the colon takes no position, so A4 is at 1 in "Custom.8x11 Letter
// A4". After a blank it does count, so A4 is at 2. A position is reported even when it is larger
// than any paper list it will later index.
TEST(PaperChoice, PositionsOfTheChoices) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string paper;
    Kind kind;
    int index;
  } cases[] = {
      {"blank after the colon", {"PageSize/Media Size: Letter *A4 Legal"}, "A4", Kind::kFound, 1},
      {"default mark removed", {"PageSize/Media Size: *Letter A4"}, "Letter", Kind::kFound, 0},
      {"custom at position 0", {"PageSize/Size:Custom.8x11 Letter A4"}, "A4", Kind::kFound, 1},
      {"custom in other case at 0", {"PageSize/Size:CUSTOM.8x11 Letter A4"}, "Letter", Kind::kFound, 0},
      {"custom at position 1 counts", {"PageSize/Size: Custom.8x11 Letter A4"}, "A4", Kind::kFound, 2},
      {"custom at 0 is never compared", {"PageSize/Size:Custom Letter"}, "Custom", Kind::kNotListed, 0},
      {"doubled blanks give empty fields", {"PageSize/Size:  Letter   A4"}, "A4", Kind::kFound, 1},
      {"letter case of the choice matters", {"PageSize/Size: A4"}, "a4", Kind::kNotListed, 0},
      {"lower-case option found", {"pagesize/size: Letter A4"}, "A4", Kind::kFound, 1},
      {"first PageSize line only",
       {"InputSlot/Source: Auto Tray1", "PageSize/Size: Letter", "PageSize/Size: A4"},
       "A4",
       Kind::kNotListed,
       0},
      {"no PageSize line", {"InputSlot/Source: Auto A4", "Duplex: None"}, "A4", Kind::kNoPageSizeLine, 0},
      {"no output", {}, "A4", Kind::kNoPageSizeLine, 0},
      {"no colon: the whole line", {"PageSize A4"}, "A4", Kind::kFound, 1},
      {"label counts for the test", {"Media/PageSize Choice: Letter A4"}, "A4", Kind::kFound, 1},
      {"past the end of the list is still a position",
       {"PageSize/Size: a b c d e f g h i j A4"},
       "A4",
       Kind::kFound,
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PaperChoice got = FindPaperChoice(c.lines, c.paper);
    EXPECT_EQ(got.kind, c.kind);
    // The index is only meaningful for kFound, so it is checked only for those cases.
    if (c.kind == Kind::kFound) {
      EXPECT_EQ(got.index, c.index);
    }
  }
}

// The listed keyword holds a bare quote. Only a paper name that has a backslash before the quote
// matches it, at position 1.
TEST(PaperChoice, QuotesMatchOnlyWhenEscapedInTheName) {
  const std::vector<std::string> lines = {"PageSize/Size: Letter 5\"x7 A4"};
  EXPECT_EQ(FindPaperChoice(lines, "5\"x7").kind, Kind::kNotListed);
  const PaperChoice got = FindPaperChoice(lines, "5\\\"x7");
  EXPECT_EQ(got.kind, Kind::kFound);
  EXPECT_EQ(got.index, 1);
}

}  // namespace
}  // namespace zovk
