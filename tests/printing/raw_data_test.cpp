/*
 * Tests raw printing in JobPrinter. ParseCopiesPrefix splits an optional "PCC=<digits>" prefix
 * from the data. PrintRawCommands writes the data to a uniquely named file in the job directory
 * and runs lpr with the copy count, queue and path. PrintToNetworkPrinter sends the data to a host
 * and port once per copy. The tests check what each path leaves on the fakes (process runs, socket
 * connections, files in the private directory and user messages) and the limits: copy counts
 * outside 1–9999, bad prefixes, lpr failures, file errors and socket failures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <utility>

#include "platform/int_text.h"
#include "platform/temp_files.h"
#include "printing/copies_prefix.h"
#include "printing/printing_fixture.h"

namespace zovk::testing {
namespace {

class RawPrinting : public PrintingTest {
 protected:
  RawPrinting() { fp.printer.SetPrinterIndex(-1); }  // as the record's printer kind would
};

// Content of exactly six bytes, such as "PCC=1|", is plain data with one copy. The one character
// after the digits is dropped whatever it is: "PCC=12Xdata" starts its data at 7, past the X.
// Digits that run to the end leave empty data.
TEST_F(RawPrinting, CopiesPrefix) {
  const struct {
    const char* name;
    std::string content;
    int copies;
    int start;
  } cases[] = {
      {"no prefix", "hello world", 1, 0},
      {"three copies", "PCC=3|data", 3, 6},
      {"exactly six bytes are no prefix", "PCC=1|", 1, 0},
      {"any non-digit ends the digits", "PCC=12Xdata", 12, 7},
      {"leading zeros", "PCC=007|data", 7, 8},
      {"zero copies", "PCC=0|data", 0, 6},
      {"lower-case prefix is data", "pcc=3|data", 1, 0},
      {"largest count", "PCC=2147483647|x", 2147483647, 15},
      {"digits to the end leave no data", "PCC=123", 123, 7},
      {"digits to the end, longer", "PCC=000042", 42, 10},
      {"bar right after the digits at the end", "PCC=12|", 12, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawData parsed = ParseCopiesPrefix(c.content);
    EXPECT_EQ(parsed.copies, c.copies);
    EXPECT_EQ(parsed.data, std::string_view(c.content).substr(c.start));
  }
}

// Missing digits, or a count beyond the int range, raise ConvertError from both print paths before
// any run, socket or file is made.
TEST_F(RawPrinting, CopiesPrefixWithoutAValidNumberRaises) {
  for (const std::string content :
       {"PCC=|data", "PCC=Xdata", "PCC=2147483648|x", "PCC=99999999999999999999|x"}) {
    SCOPED_TRACE(content);
    EXPECT_THROW(ParseCopiesPrefix(content), ConvertError);
    EXPECT_THROW(form.PrintRawCommands(content), ConvertError);
    EXPECT_THROW(form.PrintToNetworkPrinter("10.0.0.5", 9100, content), ConvertError);
  }
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(fp.sockets.created, 0);
  EXPECT_TRUE(std::filesystem::is_empty(temp_dir_));
}

// Names with blanks, shell characters and quotes reach lpr as single argument entries, with blanks
// turned into underscores. Each file name is an upper-case version-4 GUID inside the job
// directory.
TEST_F(RawPrinting, LprGetsTheQueueAndPathAsData) {
  const std::string names[] = {"Front Desk", "$(touch /tmp/zovk-pwned)", "Bob's \"Best\" Printer",
                               "a;b|c&d `x`"};
  fp.printer = FakePrinter(std::vector<std::string>(std::begin(names), std::end(names)));
  const std::regex guid_path(temp_dir_ +
                             "/[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    fp.printer.SetPrinterIndex(static_cast<int>(i));
    // The length is given explicitly so that the embedded NUL is kept. After the six-byte prefix,
    // all 17 remaining bytes must reach the file unchanged.
    form.PrintRawCommands(std::string("PCC=2|\x1b%-12345X@PJL\r\n\x00\xff", 23));
    const auto& argv = Runs().back();
    ASSERT_EQ(argv.size(), 6u);
    // argv[5] is passed back into Lpr, so this line checks the other five entries; the regex below
    // checks the path.
    EXPECT_EQ(argv, Lpr(2, QueueName(names[i]), argv[5]));
    EXPECT_TRUE(std::regex_match(argv[5], guid_path)) << argv[5];
    EXPECT_EQ(ReadFile(argv[5]), std::string("\x1b%-12345X@PJL\r\n\x00\xff", 17));
  }
  EXPECT_EQ(Runs()[0][2], "-PFront_Desk");
  EXPECT_EQ(Runs()[1][2], "-P$(touch_/tmp/zovk-pwned)");
  // Every job leaves a file of its own behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_dir_), {}), 4);
}

// "-#" carries the parsed count, and the file holds the bytes after the prefix, or the whole
// content when no prefix applies.
TEST_F(RawPrinting, LprCopiesAndData) {
  const struct {
    std::string content;
    int copies;
    std::string data;
  } cases[] = {
      {"PCC=007|abc", 7, "abc"},     {"PCC=12Xabc", 12, "abc"}, {"PCC=1|", 1, "PCC=1|"},
      {"pcc=3|abc", 1, "pcc=3|abc"}, {"PCC=123", 123, ""},      {"PCC=9999|abc", 9999, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    form.PrintRawCommands(c.content);
    EXPECT_EQ(Runs().back()[1], "-#" + std::to_string(c.copies));
    EXPECT_EQ(ReadFile(Runs().back()[5]), c.data);
  }
}

// lpr's error text is shown with its trailing newline removed, and a failed lpr does not end the
// run.
TEST_F(RawPrinting, LprFailureIsShownWithItsOwnWords) {
  fp.processes.run_result = 1;
  fp.processes.run_error_text = "lpr: The printer or class does not exist.\n";
  form.PrintRawCommands("data");
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The print command \"lpr\" failed.\r\nError Description: "
                                     "lpr: The printer or class does not exist."});
  EXPECT_FALSE(fp.run.Terminating());
}

// No copies prints nothing and says nothing; past 9999 the job is refused before a byte is
// written or sent.
TEST_F(RawPrinting, CopiesOutsideOneTo9999) {
  form.PrintRawCommands("PCC=0|abc");
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(std::filesystem::is_empty(temp_dir_));  // no copies, no file

  // Both paths refuse 10000 with the same text and create no file, run or connection; the network
  // path also returns false.
  const std::string refusal =
      "The job asks for 10000 copies; at most 9999 copies can be printed. Nothing was printed.";
  form.PrintRawCommands("PCC=10000|abc");
  EXPECT_FALSE(form.PrintToNetworkPrinter("10.0.0.5", 9100, "PCC=10000|abc"));
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(fp.sockets.connections.empty());
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{refusal, refusal}));
  EXPECT_TRUE(std::filesystem::is_empty(temp_dir_));
}

// A JobFiles whose directory does not exist makes the file write throw FileError, so lpr never
// runs.
TEST_F(RawPrinting, TemporaryFileErrorStopsBeforeLpr) {
  JobFiles nowhere(temp_dir_ + "/missing");
  JobPrinter f(fp.ui, fp.printer, fp.pictures, fp.sockets, fp.processes, fp.run, nowhere);
  EXPECT_THROW(f.PrintRawCommands("data"), FileError);
  EXPECT_TRUE(Runs().empty());
}

// Three copies use three connections. Each is created, sent the data once, closed with force and
// destroyed, with a 1500 ms timeout.
TEST_F(RawPrinting, NetworkCopiesEachOnANewConnection) {
  EXPECT_TRUE(form.PrintToNetworkPrinter("printer.lan", 9100,
                                         "PCC=3|\x1b"
                                         "E"));
  ASSERT_EQ(fp.sockets.connections.size(), 3u);
  EXPECT_EQ(fp.sockets.created, 3);
  EXPECT_EQ(fp.sockets.destroyed, 3);
  for (const auto& c : fp.sockets.connections) {
    EXPECT_EQ(c.address, "printer.lan");
    EXPECT_EQ(c.port, 9100);
    EXPECT_EQ(c.timeout_ms, 1500);
    EXPECT_EQ(c.sent, std::vector<std::string>{"\x1b"
                                               "E"});
    EXPECT_TRUE(c.closed);
    EXPECT_TRUE(c.forced);
  }
  EXPECT_TRUE(fp.ui.messages.empty());
}

// Zero copies returns true without creating a socket.
TEST_F(RawPrinting, NetworkZeroCopiesConnectsNowhere) {
  EXPECT_TRUE(form.PrintToNetworkPrinter("printer.lan", 9100, "PCC=0|data"));
  EXPECT_EQ(fp.sockets.created, 0);
}

// The first copy that fails ends the record with one message; the copies before it went out.
TEST_F(RawPrinting, NetworkFailedCopyEndsTheRecordWithOneMessage) {
  const std::string refused = "Could not connect to \"10.1.2.3\". Connection Error: 111";
  const std::string stalled =
      "Could not connect to \"10.1.2.3\".\r\nError: 110 - The printer took no data for 600 s; sending "
      "stopped after 4 of 9 bytes";
  // Each script makes the fake fail at connect or at send after "after" successful copies. The
  // number of connections is the copies sent plus the failing one, so 2 sent means 3. "Copies
  // sent: n of m" is added for the multi-copy jobs but not for the single copy.
  const struct {
    const char* name;
    FakeTcpSocketFactory::Script script;
    std::string content;
    size_t connections;
    std::string message;
  } cases[] = {
      {"refused at once", {.connect_result = 111}, "PCC=5|data", 1, refused + "\r\nCopies sent: 0 of 5"},
      {"refused after two copies",
       {.connect_result = 111, .after = 2},
       "PCC=5|data",
       3,
       refused + "\r\nCopies sent: 2 of 5"},
      {"one copy keeps its message", {.connect_result = 111}, "data", 1, refused},
      {"printer stops taking data",
       {.raise_on_send =
            SocketError(110, "The printer took no data for 600 s; sending stopped after 4 of 9 bytes"),
        .after = 1},
       "PCC=9999|data",
       2,
       stalled + "\r\nCopies sent: 1 of 9999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    p.sockets.scripts["10.1.2.3"] = c.script;
    EXPECT_FALSE(f.PrintToNetworkPrinter("10.1.2.3", 9100, c.content));
    EXPECT_EQ(p.ui.events, std::vector<std::string>{"message:" + c.message});
    EXPECT_EQ(p.ui.messages[0].caption, "Quillora Error");
    ASSERT_EQ(p.sockets.connections.size(), c.connections);
    EXPECT_EQ(p.sockets.destroyed, static_cast<int>(c.connections));
    for (const auto& conn : p.sockets.connections) EXPECT_TRUE(conn.closed && conn.forced);
  }
}

// A SocketError shows "Error: <code> - <text>" on a second line, and the socket is still closed.
TEST_F(RawPrinting, NetworkSocketErrorShowsCodeAndText) {
  fp.sockets.scripts["no.such.host"] = {.raise = SocketError(-2, "Name or service not known")};
  EXPECT_FALSE(form.PrintToNetworkPrinter("no.such.host", 9100, "data"));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{
                "Could not connect to \"no.such.host\".\r\nError: -2 - Name or service not known"});
  ASSERT_EQ(fp.sockets.connections.size(), 1u);
  EXPECT_TRUE(fp.sockets.connections[0].closed);
}

// Any other exception reaches the caller without a message, after the socket is closed with force
// and destroyed. The single connection shows that no further copies are tried.
TEST_F(RawPrinting, NetworkOtherFailureClosesTheSocketAndStopsTheCopies) {
  fp.sockets.scripts["10.1.2.3"] = {.raise_other = "out of memory"};
  EXPECT_THROW(form.PrintToNetworkPrinter("10.1.2.3", 9100, "PCC=3|data"), std::runtime_error);
  ASSERT_EQ(fp.sockets.connections.size(), 1u);
  EXPECT_TRUE(fp.sockets.connections[0].closed && fp.sockets.connections[0].forced);
  EXPECT_EQ(fp.sockets.destroyed, 1);
  EXPECT_TRUE(fp.ui.messages.empty());
}

}  // namespace
}  // namespace zovk::testing
