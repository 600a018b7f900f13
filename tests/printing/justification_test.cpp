#include "printing/justification.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "printing/text_layout.h"
#include "support/fakes.h"

namespace zovk::testing {
namespace {

// Widths that are not the same for every byte: the first guess from a blank's width is off.
class UnevenCanvas : public FakeCanvas {
 public:
  using FakeCanvas::FakeCanvas;
  int TextWidth(std::string_view text) override {
    ++measures;
    int w = 0;
    for (const char c : text) w += c == ' ' ? blank : 6 + (static_cast<unsigned char>(c) % 7);
    return w;
  }
  int blank = 7;
  int measures = 0;
};

// The widening loop step by step, as the layout rules state it: check, trim, find the last pad
// ending before position p, insert a blank there or start the next pass with a longer pad.
std::string ReferenceJustify(std::string piece, std::int64_t width, Canvas& canvas) {
  const std::int64_t limit = width - canvas.TextWidth(" ");
  std::string pad = " ";
  std::size_t p = piece.size();
  for (int guard = 0; guard < 100000; ++guard) {
    if (canvas.TextWidth(piece) > limit) return piece;
    piece = std::string(TrimControls(piece));
    std::size_t found = std::string::npos;
    if (p >= pad.size() + 1) found = piece.rfind(pad, p - 1 - pad.size());
    if (found != std::string::npos && found + 1 > 1) {
      p = found + 1;
      piece.insert(found, 1, ' ');
    } else {
      p = piece.size();
      pad += ' ';
    }
  }
  ADD_FAILURE() << "the reference loop did not end";
  return piece;
}

class Justification : public ::testing::Test {
 protected:
  std::vector<std::string> events;
  FakeCanvas canvas{events};  // 10 units a byte
};

TEST_F(Justification, GapsWidenFromTheRight) {
  // Limit 90: one blank more in each gap reaches 100 and passes it.
  EXPECT_EQ(JustifyPiece("aa bb cc", 100, canvas), "aa  bb  cc");
  // Limit 100: the second pass widens only the right gap before the width passes it.
  EXPECT_EQ(JustifyPiece("aa bb cc", 110, canvas), "aa  bb   cc");
  EXPECT_EQ(JustifyPiece("aa bb cc", 130, canvas), "aa   bb    cc");
  // The leading blank of a line's first piece is trimmed before widening.
  EXPECT_EQ(JustifyPiece(" aa bb cc", 110, canvas), "aa  bb   cc");
  // Already wide enough: unchanged, blank and all.
  EXPECT_EQ(JustifyPiece(" aa bb cc", 90, canvas), " aa bb cc");
  // A single gap takes every blank; the result is the first form wider than the limit.
  EXPECT_EQ(JustifyPiece("a b", 60, canvas), "a    b");
  // A run of two blanks (from a quoted word) takes two in the first pass; the second pass then
  // starts again at the right.
  EXPECT_EQ(JustifyPiece("a  b c", 100, canvas), "a    b   c");
}

TEST_F(Justification, APieceWithoutAGapIsOnlyTrimmed) {
  EXPECT_EQ(JustifyPiece("word", 1000, canvas), "word");
  EXPECT_EQ(JustifyPiece("", 1000, canvas), "");
  EXPECT_EQ(JustifyPiece(" word\t", 1000, canvas), "word");
  EXPECT_EQ(JustifyPiece("tab\tinside", 1000, canvas), "tab\tinside");
}

TEST_F(Justification, SameResultAsTheStepByStepLoop) {
  std::mt19937 rnd(12345);
  std::vector<std::string> evs;
  UnevenCanvas uneven(evs);
  for (int round = 0; round < 400; ++round) {
    std::string piece = round % 3 == 0 ? " " : "";
    const int words = 2 + static_cast<int>(rnd() % 9);
    for (int w = 0; w < words; ++w) {
      if (w > 0) piece.append(1 + (rnd() % 5 == 0 ? rnd() % 3 : 0), ' ');
      piece.append(1 + rnd() % 8, static_cast<char>('a' + rnd() % 26));
    }
    const std::int64_t width = static_cast<std::int64_t>(piece.size() * 10 + rnd() % 400);
    SCOPED_TRACE(piece + " / " + std::to_string(width));
    EXPECT_EQ(JustifyPiece(piece, width, canvas), ReferenceJustify(piece, width, canvas));
    uneven.blank = 1 + static_cast<int>(rnd() % 12);
    EXPECT_EQ(JustifyPiece(piece, width, uneven), ReferenceJustify(piece, width, uneven));
  }
}

TEST_F(Justification, AFewMeasuresPerPiece) {
  std::vector<std::string> evs;
  UnevenCanvas uneven(evs);
  const std::string piece = "justified text takes blanks in its gaps until the line is full";
  const std::string result = JustifyPiece(piece, 900, uneven);
  EXPECT_GT(uneven.TextWidth(result), 900 - 7);
  EXPECT_LE(uneven.measures, 9) << "the widening measured every step";
}

TEST_F(Justification, BlanksWithoutWidthStopAtTheBound) {
  std::vector<std::string> evs;
  UnevenCanvas uneven(evs);
  uneven.blank = 0;
  const std::string result = JustifyPiece("a b", 1000, uneven);
  EXPECT_EQ(result.size(), 3 + kMaxJustifyBlanks);
}

}  // namespace
}  // namespace zovk::testing
