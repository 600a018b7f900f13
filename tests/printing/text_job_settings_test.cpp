/*
 * Tests how a '|'-separated settings line becomes TextJobSettings: orientation, alignment, font
 * name, size, four style flags, colour and four margins, each read by its position. Parse splits
 * the line with StrictSplit and passes the fields to ParseTextJobSettings. The cases fix which
 * spellings each field accepts, and they fix the error text raised by the first bad or missing
 * field in reading order.
 */
#include "printing/text_job_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/int_text.h"
#include "platform/strict_split.h"

namespace zovk {
namespace {

TextJobSettings Parse(const std::string& line) { return ParseTextJobSettings(StrictSplit(line, '|')); }

TEST(TextJobSettings, ThirteenFieldsByPosition) {
  // Fields past the thirteenth are ignored, and the size 10.5 rounds down to 10.
  const TextJobSettings s = Parse("0|3|DejaVu Serif|10.5|1|1|1|1|#FF8000|1|0.5|1.25|2|ignored");
  EXPECT_EQ(s.orientation, Orientation::kPortrait);
  EXPECT_EQ(s.alignment, TextAlignment::kJustified);
  EXPECT_EQ(s.font.name, "DejaVu Serif");
  EXPECT_EQ(s.font.size, 10);
  // Fields five to eight set bold, italic, underline and strike-out in that order.
  EXPECT_TRUE(s.font.bold && s.font.italic && s.font.underline && s.font.strike_out);
  EXPECT_EQ(s.font.color, 0xFF8000u);
  EXPECT_DOUBLE_EQ(s.left, 1);
  EXPECT_DOUBLE_EQ(s.top, 0.5);
  EXPECT_DOUBLE_EQ(s.right, 1.25);
  EXPECT_DOUBLE_EQ(s.bottom, 2);
}

TEST(TextJobSettings, ReadingsOfEachField) {
  // Only an exact "0" gives portrait: "00", " 0" and "x" all give landscape. Alignments 0 to 3 map
  // to left, center, right and justified, and any other integer gives left. Sizes round half to
  // even (11.5 -> 12, 2.5 -> 2, 3.5 -> 4). Bold needs an exact "1". A three-digit colour needs no
  // '#' and doubles each digit ("f80" -> 0xFF8800). "#zzz" and a five-digit value give 0.
  const struct {
    const char* line;
    Orientation orientation;
    TextAlignment alignment;
    int size;
    bool bold;
    std::uint32_t color;
  } cases[] = {
      {"0|0|Sans|11.5|0|0|0|0|#000000|0|0|0|0", Orientation::kPortrait, TextAlignment::kLeft, 12, false, 0},
      {"00|1|Sans|10|true|0|0|0|f80|0|0|0|0", Orientation::kLandscape, TextAlignment::kCenter, 10, false,
       0xFF8800},
      {" 0|2|Sans|2.5|1|0|0|0|#zzz|0|0|0|0", Orientation::kLandscape, TextAlignment::kRight, 2, true, 0},
      {"1|4|Sans|3.5|01|0|0|0|#12345|0|0|0|0", Orientation::kLandscape, TextAlignment::kLeft, 4, false, 0},
      {"x|-3|Sans|10|1 |0|0|0|#0000ff;|0|0|0|0", Orientation::kLandscape, TextAlignment::kLeft, 10, false,
       0x0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const TextJobSettings s = Parse(c.line);
    EXPECT_EQ(s.orientation, c.orientation);
    EXPECT_EQ(s.alignment, c.alignment);
    EXPECT_EQ(s.font.size, c.size);
    EXPECT_EQ(s.font.bold, c.bold);
    EXPECT_EQ(s.font.color, c.color);
  }
}

// "0|x|Sans" reports the bad alignment rather than the missing size field, so each field is
// converted as it is reached and nothing counts the fields first.
TEST(TextJobSettings, TheFirstProblemInReadingOrderIsRaised) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"", "List index (0) out of bounds"},
      {"0", "List index (1) out of bounds"},
      {"0|1|Sans|10|0|0|0|0|#000|1|1|1", "List index (12) out of bounds"},
      {"0|x|Sans", "\"x\" is an invalid integer"},
      {"0|1|Sans|ten|0|0|0|0|#000|1|1|1|1", "\"ten\" is an invalid float"},
      {"0|1|Sans|10|0|0|0|0|#000|1|1,5|1|1", "\"1,5\" is an invalid float"},
      {"0|1|Sans|10|0|0|0|0|#000|1|1|1|", "\"\" is an invalid float"},
      {"0|1|Sans|1e12|0|0|0|0|#000|1|1|1|1", "The value 1e+12 is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      Parse(c.line);
      // Reached only if the line parsed without throwing.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // TextJobOrientation reads only the first field, so it works on a one-field list. An empty list
  // throws std::out_of_range.
  EXPECT_THROW(TextJobOrientation({}), std::out_of_range);
  EXPECT_EQ(TextJobOrientation({"0"}), Orientation::kPortrait);
}

}  // namespace
}  // namespace zovk
