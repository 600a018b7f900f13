/*
 * Checks the helpers that read markers and options from job content and file names. Content
 * markers decide whether a job is one file or a group of files. The copies marker is read from a
 * name and cut out; the cleaned name, together with the raw entry, then yields a group member's
 * printer. The cases fix the edge behaviour: case-sensitive markers, the first occurrence winning,
 * empty input, embedded NUL bytes and path separators.
 */
#include "printing/file_name_options.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/int_text.h"
#include "printing/file_extensions.h"

namespace zovk {
namespace {

// A marker counts only at the very start and only with at least one byte after it. The 7-byte
// string keeps its trailing NUL, which a std::string built from the literal alone would drop, so
// that single byte still makes it single-file content.
TEST(FileContentMarkers, SingleFileAndGroup) {
  const struct {
    std::string content;
    bool single;
    bool group;
  } cases[] = {
      {"zovPF:a|", true, false},    {"zovPF:", false, false},  // the marker alone is raw data
      {"zovPFG:", false, false},    {"zovPFG:P", false, true}, {"zovpf:a|b", false, false},
      {"xzovPF:a|b", false, false}, {"", false, false},        {std::string("zovPF:\0", 7), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(IsSingleFileContent(c.content), c.single);
    EXPECT_EQ(IsFileGroupContent(c.content), c.group);
  }
}

// Without a marker the copies are 1 and the name is unchanged. With one, the marker and its digits
// are cut out, e.g. "reportPFC=3.pdf" gives 3 and "report.pdf", and "0007" reads as 7.
TEST(CopiesOption, ReadAndRemoved) {
  const struct {
    std::string name;
    int copies;
    std::string rest;
  } cases[] = {
      {"report.pdf", 1, "report.pdf"},
      {"reportPFC=3.pdf", 3, "report.pdf"},
      {"PFC=2invoice.PDF", 2, "invoice.PDF"},
      {"aPFC=2bPFC=5.pdf", 2, "abPFC=5.pdf"},  // only the first marker counts
      {"xPFC=0.pdf", 0, "x.pdf"},
      {"xPFC=0007.pdf", 7, "x.pdf"},
      {"xPFC=2147483647", 2147483647, "x"},
      {"pfc=3.pdf", 1, "pfc=3.pdf"},
      {"02PFC=2_PRINT_TO_Office_Laser.pdf", 2, "02_PRINT_TO_Office_Laser.pdf"},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CopiesOption o = ApplyCopiesOption(c.name);
    EXPECT_EQ(o.copies, c.copies);
    EXPECT_EQ(o.name, c.rest);
  }
}

// Empty digits, a letter right after the marker, or any value above 2147483647 throws instead of
// falling back to one copy.
TEST(CopiesOption, WithoutAUsableNumberRaises) {
  for (const std::string name :
       {"xPFC=.pdf", "PFC=", "xPFC=a1.pdf", "xPFC=99999999999.pdf", "xPFC=2147483648"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ApplyCopiesOption(name), ConvertError);
  }
}

// The explicit 14-byte length keeps the NUL and 0xff bytes in the data. Content with no bar after
// the marker gives no parts at all.
TEST(SingleFileContent, SplitAtTheFirstBarAfterTheMarker) {
  const struct {
    std::string content;
    std::string name;
    std::string data;
  } cases[] = {
      {"zovPF:report.pdf|%PDF-1.4", "report.pdf", "%PDF-1.4"},
      {"zovPF:a.txt|x|y", "a.txt", "x|y"},
      {"zovPF:|data", "", "data"},
      {"zovPF:empty.txt|", "empty.txt", ""},
      {std::string("zovPF:b.bin|\0\xff", 14), "b.bin", std::string("\0\xff", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const auto parts = SplitSingleFileContent(c.content);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->name, c.name);
    EXPECT_EQ(parts->data, c.data);
  }
  EXPECT_FALSE(SplitSingleFileContent("zovPF:no-bar.pdf").has_value());
  EXPECT_FALSE(SplitSingleFileContent("zovPF:").has_value());
}

// Each separator becomes one dash and dots are kept, so any path collapses into a single name.
TEST(SingleFileName, SlashesAndBackslashesBecomeDashes) {
  EXPECT_EQ(CleanSingleFileName("a/b\\c.wtxt"), "a-b-c.wtxt");
  EXPECT_EQ(CleanSingleFileName("../../etc/passwd"), "..-..-etc-passwd");
  EXPECT_EQ(CleanSingleFileName("/abs"), "-abs");
  EXPECT_EQ(CleanSingleFileName(".."), "..");
}

// The printer runs from after the first "_PRINT_TO_" up to the extension, whose length is taken
// from the raw entry. In "x_PRINT_TO_Lab.pdfPFC=2" the extension is ".pdfPFC=2", nine characters,
// which is more than the "Lab" left in the cleaned name, so the result is empty. Any case of
// BACKSLASHCHAR becomes a backslash.
TEST(GroupMemberPrinter, NameBetweenMarkerAndExtension) {
  const struct {
    std::string entry;
    std::optional<std::string> printer;
  } cases[] = {
      {"02PFC=2_PRINT_TO_Office_Laser.pdf", "Office_Laser"},
      {"x_PRINT_TO_DefaultPFC=1.wpdf", "Default"},
      {"x_PRINT_TO_srvBACKSLASHCHARhp.pdf", "srv\\hp"},
      {"x_PRINT_TO_srvbackslashcharhp.pdf", "srv\\hp"},
      {"x_PRINT_TO_aBackSlashCharbBACKSLASHCHAR.pdf", "a\\b\\"},
      {"x_PRINT_TO_.pdf", ""},
      {"x_PRINT_TO_Lab", "Lab"},             // no extension
      {"x_PRINT_TO_Lab.tar.gz", "Lab.tar"},  // only the last extension
      {"x_PRINT_TO_Lab.pdfPFC=2", ""},       // the extension measured with the marker: nothing remains
      {"x_print_to_Lab.pdf", std::nullopt},  // the marker is case-sensitive
      {"report.pdf", std::nullopt},
      {"x_PRINT_TO_A_PRINT_TO_B.pdf", "A_PRINT_TO_B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const CopiesOption working = ApplyCopiesOption(c.entry);
    EXPECT_EQ(GroupMemberPrinter(working.name, c.entry), c.printer);
  }
}

// A dot only in a directory name gives no extension. A trailing dot gives ".", and a leading dot
// counts, so ".hidden" is itself the extension.
TEST(FileExtensions, LoweredFromTheLastDotOfTheFileName) {
  const struct {
    std::string path;
    std::string ext;
  } cases[] = {
      {"/tmp/report.PDF", ".pdf"}, {"/tmp/a.b.Docx", ".docx"},  {"/tmp/noext", ""},  {"/tmp/dot.", "."},
      {"/tmp/dir.d/file", ""},     {"/tmp/.hidden", ".hidden"}, {"x.WPDF", ".wpdf"}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LowerFileExtension(c.path), c.ext);
  }
}

// Matches are exact and need the leading dot, so ".PNG" and "png" fail. The text and PDF job kinds
// accept only ".wtxt" and ".wpdf".
TEST(FileExtensions, Lists) {
  for (const char* e : {".bmp", ".xpm", ".ico", ".jpg", ".jpeg", ".png", ".pnm", ".pbm", ".pgm", ".ppm"}) {
    EXPECT_TRUE(IsImageExtension(e)) << e;
  }
  for (const char* e : {".gif", ".tif", ".svg", ".PNG", "png", ""}) EXPECT_FALSE(IsImageExtension(e)) << e;
  EXPECT_TRUE(IsTextJobExtension(".wtxt"));
  EXPECT_FALSE(IsTextJobExtension(".txt"));
  EXPECT_TRUE(IsPdfJobExtension(".wpdf"));
  EXPECT_FALSE(IsPdfJobExtension(".pdf"));
  for (const char* e : {".doc", ".docx", ".rtf", ".xls", ".xlsx", ".ppt", ".pps", ".pptx", ".odt"}) {
    EXPECT_TRUE(IsOfficeExtension(e)) << e;
  }
  for (const char* e : {".ods", ".odp", ".csv", ".txt", ".pdf", ".ppsx", ""})
    EXPECT_FALSE(IsOfficeExtension(e)) << e;
}

}  // namespace
}  // namespace zovk
