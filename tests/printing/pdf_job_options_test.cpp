/*
 * Tests the steps that turn a PDF job file into lpr options. SplitPdfJobFile splits off the header
 * line, ParseCustomPaperSize reads a "PW=..PH=.." size in inches as a rectangle in points, and
 * PdfJobOptions builds the "-o" list from the header's bar-separated fields plus the job's paper
 * and tray. OptionsCase and ExpectOptions run tables of these inputs against the exact expected
 * vector. The cases fix the order of the options, the orientation mapping, custom sizes and
 * escaping. They also fix the out_of_range and ConvertError exceptions for short or malformed
 * headers.
 */
#include "printing/pdf_job_options.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/int_text.h"

namespace zovk {
namespace {

using Options = std::vector<std::string>;

// The options of a header with the job's paper and tray.
struct OptionsCase {
  const char* why;
  std::string header;
  std::string paper;
  std::string tray;
  Options options;
};

// Compares the whole vector, so both the order and the number of "-o" pairs matter.
template <size_t N>
void ExpectOptions(const OptionsCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PdfJobOptions(c.header, c.paper, c.tray), c.options);
  }
}

TEST(CustomPaperSize, InchesToPointsHalvesToEven) {
  const struct {
    std::string text;
    PaperRect rect;
  } cases[] = {
      {"PW=8.5PH=11", {0, 0, 612, 792}},
      {"PH=11PW=8.5", {0, 0, 612, 792}},
      {"PW=8.5", {0, 0, 612, 0}},
      {"PW=xPH=11", {0, 0, 0, 0}},  // no width: the height is not read
      {"PH=11", {0, 0, 0, 0}},
      {"PW=0.0625PH=0.1875", {0, 0, 4, 14}},  // 4.5 -> 4, 13.5 -> 14
      {"PW=1PH=1PX=0.5PY=.25", {36, 18, 72, 72}},
      {"PW=2.5.1PH=3,5", {0, 0, 180, 216}},  // a second point or a comma ends the value
      {"PW=5.PH=1", {0, 0, 360, 72}},
      {"pw=8.5PH=11", {0, 0, 0, 0}},          // markers are upper case
      {"PW=8.5PW=1PH=11", {0, 0, 612, 792}},  // first occurrence
      {"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PaperRect r = ParseCustomPaperSize(c.text);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
  }
}

// A point with no digits around it, or a size too large to convert, raises ConvertError instead of
// giving zero.
TEST(CustomPaperSize, ALonePointOrAHugeSizeRaises) {
  for (const std::string text : {"PW=.", "PW=1PH=.", "PW=.PH=1", "PX=.", "PW=99999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseCustomPaperSize(text), ConvertError);
  }
}

// setlocale returns null when the locale is not installed; the check then runs under the current
// locale. Only a switch that succeeded is undone by going back to "C".
TEST(CustomPaperSize, PointIsTheDecimalSeparatorWhateverTheLocale) {
  // The program never sets a locale; a caller that does must not change the result.
  const char* set = std::setlocale(LC_NUMERIC, "C.UTF-8");
  EXPECT_EQ(ParseCustomPaperSize("PW=8.5").right, 612);
  if (set) std::setlocale(LC_NUMERIC, "C");
}

// The header is everything before the first '\n', so a CR just before it stays in the header. A
// lone '\n' gives an empty header and empty PDF data, and a file with no line feed at all raises
// PdfJobReadError.
TEST(PdfJobFile, HeaderEndsAtTheFirstLineFeed) {
  const struct {
    std::string file;
    std::string header;
    std::string pdf;
  } cases[] = {
      {"x|y|A|0|0\n%PDF-1.4\n", "x|y|A|0|0", "%PDF-1.4\n"},
      {"x|y|A|0|0\r\n%PDF", "x|y|A|0|0\r", "%PDF"},
      {"x|y|A|0|0\n", "x|y|A|0|0", ""},
      {"\n", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const PdfJobParts parts = SplitPdfJobFile(c.file);
    EXPECT_EQ(parts.header, c.header);
    EXPECT_EQ(parts.pdf, c.pdf);
  }
  EXPECT_THROW(SplitPdfJobFile("x|y|A|0|0"), PdfJobReadError);
  EXPECT_THROW(SplitPdfJobFile(""), PdfJobReadError);
}

// The order is media (paper and tray joined by a comma), then page-ranges unless the third field
// is "A", then outputorder=reverse when the fourth field is 1. Orientation comes from the fifth
// field: 0→3, 1→5, 2→6, 3→4, while 4, 7, 9 and -1 add nothing. fit-to-page and nopdfAutoRotate
// always come last. A custom size becomes Custom.<w>x<h> in points, so PW=8.5 gives Custom.612x0.
TEST(PdfJobOptions, InTheirOrder) {
  const OptionsCase cases[] = {
      {"plain",
       "x|y|A|0|0",
       "",
       "",
       {"-o", "orientation-requested=3", "-o", "fit-to-page", "-o", "nopdfAutoRotate"}},
      {"everything",
       "x|y|1-3,5|1|3",
       "A4",
       "Tray2",
       {"-o", "media=A4,Tray2", "-o", "page-ranges=1-3,5", "-o", "outputorder=reverse", "-o",
        "orientation-requested=4", "-o", "fit-to-page", "-o", "nopdfAutoRotate"}},
      {"custom size",
       "x|y||0|1",
       "PW=8.5PH=11",
       "",
       {"-o", "media=Custom.612x792", "-o", "orientation-requested=5", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"custom width only, with tray",
       "x|y|A|0|2",
       "PW=8.5",
       "Manual",
       {"-o", "media=Custom.612x0,Manual", "-o", "orientation-requested=6", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"custom without a width",
       "x|y|A|0|9",
       "PW=x",
       "",
       {"-o", "media=Custom.0x0", "-o", "fit-to-page", "-o", "nopdfAutoRotate"}},
      {"lower-case marker is a paper name",
       "x|y|A|0|4",
       "pw=8.5",
       "",
       {"-o", "media=pw=8.5", "-o", "fit-to-page", "-o", "nopdfAutoRotate"}},
      {"tray alone",
       "x|y|A|2|-1",
       "",
       "Tray2",
       {"-o", "media=Tray2", "-o", "fit-to-page", "-o", "nopdfAutoRotate"}},
      {"lower-case a is a range",
       "x|y|a|0|0",
       "",
       "",
       {"-o", "page-ranges=a", "-o", "orientation-requested=3", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"sixth field keeps the CR out",
       "x|y|A|0|1|\r",
       "",
       "",
       {"-o", "orientation-requested=5", "-o", "fit-to-page", "-o", "nopdfAutoRotate"}},
      {"blanks and shell words are one value",
       "x|y|1 $(id)|0|7",
       "My Paper",
       "",
       {"-o", "media=My\\ Paper", "-o", "page-ranges=1\\ $(id)", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
  };
  ExpectOptions(cases);
}

// lpr reads a blank as the end of an option: a page's text never becomes options of its own.
TEST(PdfJobOptions, PageTextsStayTheValueOfTheirOneOption) {
  // Blanks, quotes and backslashes inside the paper, tray and range text get a backslash. The
  // comma joining paper and tray is added bare, and a comma inside the paper text is also left as
  // it is.
  const OptionsCase cases[] = {
      {"tray that holds the job under another name",
       "x|y|A|2|-1",
       "",
       "Tray2 job-hold-until=indefinite job-name=spoofed",
       {"-o", "media=Tray2\\ job-hold-until=indefinite\\ job-name=spoofed", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"paper that adds banners and 4-up, with a tray",
       "x|y|A|2|-1",
       "A4 job-sheets=confidential,secret number-up=4",
       "Tray2",
       {"-o", "media=A4\\ job-sheets=confidential,secret\\ number-up=4,Tray2", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"page ranges that ask for copies and priority",
       "x|y|1 copies=9999 job-priority=100|2|-1",
       "",
       "",
       {"-o", "page-ranges=1\\ copies=9999\\ job-priority=100", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"quotes and backslashes",
       "x|y|'1' \"2\"\\|2|-1",
       "it's",
       "a\\b",
       {"-o", "media=it\\'s,a\\\\b", "-o", "page-ranges=\\'1\\'\\ \\\"2\\\"\\\\", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
      {"CJK, right-to-left and combining marks with blanks",
       "x|y|A|2|-1",
       "\xE7\xBA\xB8 A4",
       "\xD9\x88\xD8\xB1\xD9\x82 e\xCC\x81",
       {"-o", "media=\xE7\xBA\xB8\\ A4,\xD9\x88\xD8\xB1\xD9\x82\\ e\xCC\x81", "-o", "fit-to-page", "-o",
        "nopdfAutoRotate"}},
  };
  ExpectOptions(cases);
}

// A missing field throws std::out_of_range, and its message names the index that was not there. An
// empty header and a two-field header both report index 2, and each further field present moves
// the reported index up by one.
TEST(PdfJobOptions, BadHeadersRaise) {
  const struct {
    std::string header;
    std::string error;
  } index_cases[] = {
      {"", "List index (2) out of bounds"},
      {"x|y", "List index (2) out of bounds"},
      {"x|y|A", "List index (3) out of bounds"},
      {"x|y|A|0", "List index (4) out of bounds"},
  };
  for (const auto& c : index_cases) {
    SCOPED_TRACE(c.header);
    try {
      PdfJobOptions(c.header, "", "");
      ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  // A fifth field with a trailing CR, an empty or non-numeric one, or one too large raises
  // ConvertError. A sixth field keeps the CR out of the fifth, as the "sixth field" case above
  // shows.
  for (const std::string header : {"x|y|A|0|0\r", "x|y|A|0|", "x|y|A|0|one", "x|y|A|0|99999999999"}) {
    SCOPED_TRACE(header);
    EXPECT_THROW(PdfJobOptions(header, "", ""), ConvertError);
  }
  EXPECT_THROW(PdfJobOptions("x|y|A|0|0", "PW=.", ""), ConvertError);
}

}  // namespace
}  // namespace zovk
