/*
 * Tests the error report text that ComposeErrorReport builds from a first line, the header entries
 * and the body, and checks that ShowErrorReport hands that same text to the UI. The layout is
 * fixed: the first line, then a headers section holding one comma-joined line, then a content
 * section holding the body, with CRLF pairs between the parts. Header entries get CSV-style
 * quoting. Bodies longer than ErrorReportBodyLimit are cut, and a count of the bytes left out
 * follows the cut.
 */
#include "exchange/error_report.h"

#include <gtest/gtest.h>

#include "platform/run_state.h"
#include "support/fakes.h"

namespace zovk {
namespace {

TEST(ComposeErrorReport, Layout) {
  EXPECT_EQ(ComposeErrorReport("First", {"Content-Type: text/plain", "Server: x"}, "line1\r\nline2"),
            "First\r\n\r\nHeaders received from that URL:\r\n\r\n"
            "\"Content-Type: text/plain\",\"Server: x\"\r\n\r\n"
            "Content received from that URL:\r\n\r\nline1\r\nline2");
}

// An entry is quoted when it holds a space, comma, double quote or a control byte such as tab or
// 0x01, and any inner quotes are doubled. Byte 127 and bytes from 0x80 up stay bare. A lone empty
// entry is written as two quotes, but two empty entries give only the comma between them.
TEST(ComposeErrorReport, HeaderLineQuoting) {
  const struct {
    const char* name;
    std::vector<std::string> headers;
    std::string line;
  } cases[] = {
      {"no headers", {}, ""},
      {"one empty entry", {""}, "\"\""},
      {"two empty entries", {"", ""}, ","},
      {"bare entry", {"X-Plain:value"}, "X-Plain:value"},
      {"blank quotes", {"Server: nginx"}, "\"Server: nginx\""},
      {"double quotes doubled", {"ETag:\"abc\""}, "\"ETag:\"\"abc\"\"\""},
      {"comma quotes", {"Vary:a,b"}, "\"Vary:a,b\""},
      {"tab quotes", {"A:\tb"}, "\"A:\tb\""},
      {"control byte 1 quotes", {std::string("A:\x01")}, std::string("\"A:\x01\"")},
      {"byte 127 stays bare", {"A:\x7f"}, "A:\x7f"},
      {"UTF-8 stays bare", {"A:\xc3\xa9"}, "A:\xc3\xa9"},
      {"mixed", {"A:1", "B: 2", "C:3"}, "A:1,\"B: 2\",C:3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComposeErrorReport("F", c.headers, "B"),
              "F\r\n\r\nHeaders received from that URL:\r\n\r\n" + c.line +
                  "\r\n\r\nContent received from that URL:\r\n\r\nB");
  }
}

// With no headers the header line is empty, so four CRLFs follow the headers caption.
TEST(ComposeErrorReport, EmptyBodyAndNoHeaders) {
  EXPECT_EQ(
      ComposeErrorReport("F", {}, ""),
      "F\r\n\r\nHeaders received from that URL:\r\n\r\n\r\n\r\nContent received from that URL:\r\n\r\n");
}

TEST(ComposeErrorReport, BodyKeptWhole) {
  // The length argument keeps the embedded NUL. The body goes in byte for byte: NUL, 0xff, quotes
  // and commas are neither quoted nor escaped.
  const std::string body("a\0b\xff\"c,", 7);
  const std::string text = ComposeErrorReport("F", {}, body);
  EXPECT_EQ(text.substr(text.size() - body.size()), body);
}

// A body past 64 KiB: its head, then a line that counts the rest. A cut never splits a UTF-8
// sequence; bytes that are no UTF-8 are cut where the limit falls.
TEST(ComposeErrorReport, LongBodiesShowTheirFirst64KiB) {
  const std::string prefix =
      "F\r\n\r\nHeaders received from that URL:\r\n\r\n\r\n\r\nContent received from that URL:\r\n\r\n";
  const std::string euro = "\xe2\x82\xac";
  // Worked cut: the limit is 65536 bytes, since 1<<20 minus 983040 is 65536. The filler ends one
  // byte short of the limit, so the three-byte sequence would straddle it. The cut falls back
  // before the sequence and reports 3 + 2 = 5 bytes not shown.
  const std::string filler(ErrorReportBodyLimit - 1, 'x');
  const struct {
    const char* name;
    std::string body, shown;
  } cases[] = {
      {"exactly the limit", std::string(ErrorReportBodyLimit, 'a'), std::string(ErrorReportBodyLimit, 'a')},
      {"one byte more", std::string(ErrorReportBodyLimit + 1, 'a'),
       std::string(ErrorReportBodyLimit, 'a') + "\r\n... [1 more bytes not shown]"},
      {"a megabyte", std::string(1 << 20, 'b'),
       std::string(ErrorReportBodyLimit, 'b') + "\r\n... [983040 more bytes not shown]"},
      {"sequence across the limit", filler + euro + "zz", filler + "\r\n... [5 more bytes not shown]"},
      {"continuation bytes only", std::string(ErrorReportBodyLimit + 8, '\x80'),
       std::string(ErrorReportBodyLimit, '\x80') + "\r\n... [8 more bytes not shown]"},
  };
  // EXPECT_TRUE on == stops gtest from printing two 64 KiB strings on a failure, so only the case
  // name is shown.
  for (const auto& c : cases) EXPECT_TRUE(ComposeErrorReport("F", {}, c.body) == prefix + c.shown) << c.name;
}

TEST(ShowErrorReport, OpensTheWindowWithTheComposedText) {
  RunState run;
  testing::FakeUi ui(run);
  // The fake UI stores each report text, so it can be compared with ComposeErrorReport called on
  // the same arguments.
  ShowErrorReport(ui, "F", {"A:1"}, "B");
  ASSERT_EQ(ui.reports.size(), 1u);
  EXPECT_EQ(ui.reports[0], ComposeErrorReport("F", {"A:1"}, "B"));
}

}  // namespace
}  // namespace zovk
