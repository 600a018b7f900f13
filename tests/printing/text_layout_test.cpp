#include "printing/text_layout.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zovk::testing
