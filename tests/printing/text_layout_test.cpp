#include "printing/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace zovk::testing {
namespace {

using Words = std::vector<std::string>;

TEST(TextLayout, LinesEndAtLfCrLfOrCr) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n\r\r\n", {"", "", ""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    size_t pos = 0;
    std::string_view line;
    while (NextLine(c.text, pos, line)) got.emplace_back(line);
    EXPECT_EQ(got, c.lines);
  }
}

TEST(TextLayout, WordsOfALine) {
  const struct {
    std::string line;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t \x01 ", {}},
      {"  one\t\ttwo   three ", {"one", "two", "three"}},
      {std::string("a\0b", 3), {"a", "b"}},
      {"say \"two  words\" here", {"say", "two  words", "here"}},
      {"\"a \"\"quote\"\"\"", {"a \"quote\""}},
      {"\"\" x", {"", "x"}},
      {"\"unclosed  to the end", {"unclosed  to the end"}},
      {"in\"side\" quotes", {"in\"side\"", "quotes"}},
      {"\"closed\"after", {"closed", "after"}},
      {"caf\xC3\xA9 \xFF\xFE", {"caf\xC3\xA9", "\xFF\xFE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitWords(c.line), c.words);
  }
}

class TextLayoutCanvas : public ::testing::Test {
 protected:
  std::vector<std::string> events;
  FakeCanvas canvas{events};  // 10 units a byte
};

TEST_F(TextLayoutCanvas, WrappingKeepsAWordThatReachesTheWidthExactly) {
  // " aaaa" is 50 units, " aaaa bbbb" 100: equal to the width, so it stays on the line.
  EXPECT_EQ(WrapWords({"aaaa", "bbbb", "c"}, 100, false, canvas), (Words{" aaaa bbbb", "c"}));
  EXPECT_EQ(WrapWords({"aaaa", "bbbbb"}, 100, false, canvas), (Words{" aaaa", "bbbbb"}));
  EXPECT_EQ(WrapWords({}, 100, false, canvas), (Words{""}));
  // The running width restarts at the width of the word and a blank.
  EXPECT_EQ(WrapWords({"aaaaaaaa", "bb", "cc", "dd"}, 100, false, canvas), (Words{" aaaaaaaa", "bb cc dd"}));
}

TEST_F(TextLayoutCanvas, AnOverLongFirstWordGetsAnEmptyLineBeforeIt) {
  const std::string longword(15, 'x');
  EXPECT_EQ(WrapWords({longword, "y"}, 100, false, canvas), (Words{"", longword, "y"}));
  EXPECT_EQ(WrapWords({longword, "y"}, 100, true, canvas), (Words{"", longword, "y"}));
  EXPECT_EQ(WrapWords({"a", longword}, 100, false, canvas), (Words{" a", longword}));
}

// A word of megabytes is measured as it is, never as a copy joined to a blank; it stands alone
// on its line as any over-long word.
TEST_F(TextLayoutCanvas, ALongWordIsNeverCopiedToBeMeasured) {
  struct LongestMeasured : FakeCanvas {
    using FakeCanvas::FakeCanvas;
    int TextWidth(std::string_view text) override {
      longest = std::max(longest, text.size());
      return FakeCanvas::TextWidth(text);
    }
    size_t longest = 0;
  } measuring{events};
  const std::string word(kLongText + 1, 'w');
  EXPECT_EQ(WrapWords({"a", word, "b"}, 100, false, measuring), (Words{" a", word, "b"}));
  EXPECT_EQ(measuring.longest, word.size());
  // Up to kLongText the blank is measured with the word, as always.
  const std::string at_limit(kLongText, 'w');
  EXPECT_EQ(WrapWords({"a", at_limit}, 100, false, measuring), (Words{" a", at_limit}));
  EXPECT_EQ(measuring.longest, word.size());
  EXPECT_EQ(WrapWords({at_limit}, 100, false, measuring), (Words{"", at_limit}));
}

TEST_F(TextLayoutCanvas, JustifiedWrapWidensEveryPieceButTheLast) {
  const Words pieces = WrapWords({"aa", "bb", "cc", "dd", "ee", "ff"}, 100, true, canvas);
  // " aa bb cc" reaches 90 and "dd" would make 120: the first piece is widened past 90.
  EXPECT_EQ(pieces, (Words{"aa  bb  cc", "dd ee ff"}));
}

TEST(TextLayout, AlignedLeftEdges) {
  EXPECT_EQ(AlignedX(TextAlignment::kLeft, 100, 500, 80), 100);
  EXPECT_EQ(AlignedX(TextAlignment::kJustified, 100, 500, 80), 100);
  EXPECT_EQ(AlignedX(TextAlignment::kRight, 100, 500, 80), 520);
  EXPECT_EQ(AlignedX(TextAlignment::kCenter, 100, 85, 80), 102);   // 2.5 free on each side -> 2
  EXPECT_EQ(AlignedX(TextAlignment::kCenter, 100, 87, 80), 104);   // 3.5 -> 4
  EXPECT_EQ(AlignedX(TextAlignment::kCenter, 100, 500, 600), 50);  // wider than the area
}

TEST(TextLayout, LinesFillAPageThenGoOnTheNext) {
  LinePlacer placer(100, 50, 1000);
  for (int i = 0; i < 19; ++i) {
    const LinePlacer::Place p = placer.Next();
    EXPECT_FALSE(p.new_page) << i;
    EXPECT_EQ(p.y, 100 + 50 * i);
  }
  LinePlacer::Place p = placer.Next();  // the 20th: the 19th ended at 1050
  EXPECT_TRUE(p.new_page);
  EXPECT_EQ(p.y, 100);
  p = placer.Next();
  EXPECT_FALSE(p.new_page);
  EXPECT_EQ(p.y, 150);
}

TEST(TextLayout, APageTooShortForOneLineGivesEachLineItsOwnPage) {
  LinePlacer placer(100, 50, 120);
  for (int i = 0; i < 3; ++i) {
    const LinePlacer::Place p = placer.Next();
    EXPECT_TRUE(p.new_page);
    EXPECT_EQ(p.y, 100);
  }
}

TEST(TextLayout, OnlyThePartOfALongTextThatCanShowIsDrawn) {
  // Fake canvas: 10 units a byte; a page 1000 wide keeps what lies from -1000 to 2000.
  std::vector<std::string> events;
  FakeCanvas canvas(events);
  const std::string a(5000, 'a');
  const std::string e_acute = [] {
    std::string s = "x";  // so that every 1024th byte falls inside a character
    for (int i = 0; i < 3000; ++i) s += "\xC3\xA9";
    return s;
  }();
  const std::string long_a(20000, 'a');
  const struct {
    const char* name;
    std::string text;
    std::int64_t x;
    bool right;
    std::int64_t drawn_x;
    std::size_t from, length;
  } cases[] = {
      {"short text whole, wherever it lies", a, -40000, false, -40000, 0, 5000},
      {"long text from the left margin", long_a, 100, false, 100, 0, 1024},
      {"long text from far left", long_a, -150000, false, -6640, 14336, 1024},
      {"long text wholly left of the page", long_a, -500000, false, -300000, 20000, 0},
      {"right-aligned: its end stays", long_a, 900 - 200000, true, -9340, 18976, 1024},
      {"right-aligned ending far right", long_a, 5000 - 200000, true, -5240, 18976, 1024},
      {"cut on character boundaries", e_acute + e_acute + e_acute, 0, false, 0, 0, 1025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t width = static_cast<std::int64_t>(c.text.size()) * 10;
    const VisibleText part = VisiblePart(c.text, c.x, width, c.right, 1000, canvas);
    EXPECT_EQ(part.x, c.drawn_x);
    EXPECT_EQ(part.text, std::string_view(c.text).substr(c.from, c.length));
  }
}

}  // namespace
}  // namespace zovk::testing
