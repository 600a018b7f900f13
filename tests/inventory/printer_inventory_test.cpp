/*
 * Pins down the JSON text that GetPrintersInfoBase64 builds from a Printer and each queue's
 * lpoptions output, and also tests GetPrinterNamesBase64 and JsonEscape. FakeProcessRunner answers
 * by the joined argv, so Script keys both lpoptions runs of a queue, and Info decodes the Base64
 * result so that expectations read as plain JSON. Each printer object holds, in order: name,
 * trays, papers, the Middle members, the attribute members in token order, then isLocal and
 * isNetwork. A failure replaces the whole array with a single Error entry. The fake records every
 * selection index, so the tests also check which printer stays selected.
 */
#include "inventory/printer_inventory.h"

#include <gtest/gtest.h>

#include "platform/base64.h"
#include "support/base64_decode.h"
#include "support/fakes.h"

namespace zovk {
namespace {

using testing::DecodeBase64;
using testing::FakePrinter;
using testing::FakeProcessRunner;
using Lines = std::vector<std::string>;

// Builds the key under which FakeProcessRunner stores and finds the output for that argv.
std::string Key(std::vector<std::string> argv) { return FakeProcessRunner::Join(argv); }

// Scripts both lpoptions runs of one queue.
void Script(FakeProcessRunner& runner, const std::string& queue, Lines options, Lines attributes) {
  runner.outputs[Key({"lpoptions", "-p", queue, "-l"})] = std::move(options);
  runner.outputs[Key({"lpoptions", "-p", queue})] = std::move(attributes);
}

// Decoding the result makes a failed expectation show readable JSON.
std::string Info(Printer& printer, ProcessRunner& runner) {
  return DecodeBase64(GetPrintersInfoBase64(printer, runner));
}

// The members every object has between the arrays and the attribute members.
std::string Middle(bool is_default, int hres = 600, int vres = 600) {
  // Example: Middle(true, 1200, 600) gives
  // "isBIDIEnabled":false,"isDefault":true,"hRes":1200,"vRes":600, with a trailing comma. The
  // defaults are the resolution expected from a FakePrinter whose dpi is left unset.
  return std::string("\"isBIDIEnabled\":false,\"isDefault\":") + (is_default ? "true" : "false") +
         ",\"hRes\":" + std::to_string(hres) + ",\"vRes\":" + std::to_string(vres) + ",";
}

TEST(PrinterNames, JoinedWithBarAndEncoded) {
  const struct {
    std::vector<std::string> names;
    std::string joined;  // "" means the empty result, not an encoded empty text
  } cases[] = {
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "B C"}, "A|B C"},
      {{"a|b", "c"}, "a|b|c"},
      {{"B\xc3\xbcro-Drucker", "x_y-z.1"}, "B\xc3\xbcro-Drucker|x_y-z.1"},
  };
  // With no names the result is an empty string, not the encoding of "". A bar inside a name is
  // not escaped, so the names "a|b" and "c" join to the same text as "a", "b", "c" would.
  for (const auto& c : cases) {
    FakePrinter printer(c.names);
    const std::string result = GetPrinterNamesBase64(printer);
    EXPECT_EQ(result, c.joined.empty() ? "" : EncodeBase64(c.joined)) << c.joined;
    EXPECT_TRUE(printer.selections.empty()) << "the names list selects nothing";
  }
  FakePrinter one({"A"});
  // A fixed literal, so the encoder is checked against a known value and not only against itself.
  EXPECT_EQ(GetPrinterNamesBase64(one), "QQ==");
}

TEST(PrinterNames, PrinterFailureLeavesTheOperation) {
  FakePrinter printer({"A"});
  // Listing fails, and GetPrinterNamesBase64 lets the PrinterError out, while
  // GetPrintersInfoBase64 turns the same failure into an Error entry.
  printer.fail_list = "Unable to read the printer list from CUPS";
  EXPECT_THROW(GetPrinterNamesBase64(printer), PrinterError);
}

TEST(JsonEscape, QuotesBackslashesAndEveryControlCharacter) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\\b", "a\\\\b"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"\\\"", "\\\\\\\""},
      {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
      {"\v\x01\x1f\x1b[0m", "\\u000b\\u0001\\u001f\\u001b[0m"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\x7f", "\x7f"},
      {"B\xc3\xbcro \xe2\x82\xac", "B\xc3\xbcro \xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonEscape(c.in), c.out) << c.in;
}

TEST(PrintersInfo, NoPrinterGivesAnEmptyArray) {
  FakePrinter printer;
  FakeProcessRunner runner;
  // With no printers no tool runs, and the only selection recorded is -1.
  EXPECT_EQ(Info(printer, runner), "[]");
  EXPECT_TRUE(runner.runs.empty());
  EXPECT_EQ(printer.selections, std::vector<int>({-1}));
}

TEST(PrintersInfo, DescribesEachPrinterFromTheToolOutput) {
  FakePrinter printer({"Office Laser", "raw"});
  printer.xdpi = 1200;
  printer.ydpi = 600;
  FakeProcessRunner runner;
  // The runs are keyed by the queue name with its blank replaced, while the JSON keeps the
  // printer's own name "Office Laser".
  Script(runner, "Office_Laser",
         {"PageSize/Page Size: *Letter A4 Legal Index4x6 Custom.WIDTHxHEIGHT",
          "InputSlot/Paper Source: *Auto Tray1 Tray2 Manual",
          "Resolution/Print Quality: 300dpi *600dpi 1200x600dpi",
          "Duplex/2-Sided Printing: *None DuplexNoTumble DuplexTumble"},
         {"copies=1 device-uri=socket://127.0.0.1:9 finishings=3 printer-info='Acme Office Printer' "
          "printer-is-shared=true printer-location printer-state=3 printer-type=8425556"});
  Script(runner, "raw", {},
         {"copies=1 device-uri=capture:/tmp/out/raw printer-is-shared=false printer-state=5 "
          "printer-uri-supported=ipp://localhost/printers/raw"});

  // Both objects show 1200x600 because they share the fake's resolution. The socket URI makes the
  // first printer network, and state 3 makes it connected; raw's capture: URI is local and state 5
  // makes it disconnected. Resolution and Duplex lines, copies, finishings, printer-info and the
  // bare printer-location add no members.
  EXPECT_EQ(Info(printer, runner),
            "[{\"name\":\"Office Laser\","
            "\"trays\":[\"*Auto\",\"Tray1\",\"Tray2\",\"Manual\"],"
            "\"papers\":[\"*Letter\",\"A4\",\"Legal\",\"Index4x6\",\"Custom.WIDTHxHEIGHT\"]," +
                Middle(true, 1200, 600) +
                "\"portName\":\"socket://127.0.0.1:9\",\"isShared\":true,\"isConnected\":true,"
                "\"isLocal\":false,\"isNetwork\":true},"
                "{\"name\":\"raw\",\"trays\":[],\"papers\":[]," +
                Middle(false, 1200, 600) +
                "\"portName\":\"capture:/tmp/out/raw\",\"isShared\":false,\"isConnected\":false,"
                "\"isLocal\":true,\"isNetwork\":false}]");

  // Blank to underscore for the tool only; "-p" never changes the user's default.
  const std::vector<std::vector<std::string>> want_runs = {{"lpoptions", "-p", "Office_Laser", "-l"},
                                                           {"lpoptions", "-p", "Office_Laser"},
                                                           {"lpoptions", "-p", "raw", "-l"},
                                                           {"lpoptions", "-p", "raw"}};
  EXPECT_EQ(runner.runs, want_runs);
  // The fake is selected at -1 first, then at each index in list order, and is not reset at the
  // end.
  EXPECT_EQ(printer.selections, std::vector<int>({-1, 0, 1}));
  EXPECT_EQ(printer.PrinterIndex(), 1) << "the last printer stays selected";
}

TEST(PrintersInfo, TraysAndPapersFromTheOptionLines) {
  const struct {
    Lines lines;
    std::string trays, papers;
  } cases[] = {
      {{}, "[]", "[]"},
      {{"PageSize/Page Size: *A4 Letter"}, "[]", "[\"*A4\",\"Letter\"]"},
      {{"PageSize/Size: *A4 Letter ", "Other: x", "PageSize/Again: B5  C5"},
       "[]",
       "[\"*A4\",\"Letter\",\"B5\",\"C5\"]"},
      {{"inputslot/tray: upper lower"}, "[\"upper\",\"lower\"]", "[]"},
      {{"InputSlot PageSize: t1"}, "[\"t1\"]", "[]"},
      {{"PAGESIZE A4 Letter"}, "[]", "[\"PAGESIZE\",\"A4\",\"Letter\"]"},
      {{"PageSize: a:b c"}, "[]", "[\"a:b\",\"c\"]"},
      {{"PageSize: q\"uote back\\slash v\vtab"}, "[]", "[\"q\\\"uote\",\"back\\\\slash\",\"v\\u000btab\"]"},
      {{"PageSize: \"A4 x\" B5"}, "[]", "[\"A4 x\",\"B5\"]"},
      {{"Duplex: *None", "Resolution: 300dpi"}, "[]", "[]"},
  };
  // The option name is the first word up to '/', ':' or a blank, compared without case; "InputSlot
  // PageSize: t1" therefore fills trays. Values follow the first colon, and with no colon the
  // whole line is split, so "PAGESIZE" becomes a paper. Repeated PageSize lines add to the list,
  // runs of blanks add no empty values, double quotes group "A4 x", and a quote inside a word is
  // kept and escaped.
  for (const auto& c : cases) {
    FakePrinter printer({"p"});
    FakeProcessRunner runner;
    Script(runner, "p", c.lines, {"printer-state=3"});
    EXPECT_EQ(Info(printer, runner), "[{\"name\":\"p\",\"trays\":" + c.trays + ",\"papers\":" + c.papers +
                                         "," + Middle(true) +
                                         "\"isConnected\":true,\"isLocal\":true,\"isNetwork\":false}]")
        << (c.lines.empty() ? "(no lines)" : c.lines[0]);
  }
}

// The second attribute line carries an ipp URI on purpose; since every case stays as the first
// line decides, only the first line is read.
TEST(PrintersInfo, AttributeTokensAndTheNetworkDecision) {
  const struct {
    std::string line;
    std::string members;  // attribute members followed by isLocal/isNetwork
  } cases[] = {
      {"", "\"isLocal\":true,\"isNetwork\":false"},
      {"copies=1 printer-info=x", "\"isLocal\":true,\"isNetwork\":false"},
      {"device-uri=IPP://host/x", "\"portName\":\"IPP://host/x\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=https://h/ipp", "\"portName\":\"https://h/ipp\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=ipps://h/ipp", "\"portName\":\"ipps://h/ipp\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=socket://10.0.0.1",
       "\"portName\":\"socket://10.0.0.1\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=lpd://h/q", "\"portName\":\"lpd://h/q\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=smb://h/q", "\"portName\":\"smb://h/q\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=CANONIJNETWORK://x",
       "\"portName\":\"CANONIJNETWORK://x\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri=usb://Acme/P?serial=1",
       "\"portName\":\"usb://Acme/P?serial=1\",\"isLocal\":true,\"isNetwork\":false"},
      {"device-uri=parallel:/dev/lp0",
       "\"portName\":\"parallel:/dev/lp0\",\"isLocal\":true,\"isNetwork\":false"},
      {"device-uri=dnssd://P._ipp._tcp.local/",
       "\"portName\":\"dnssd://P._ipp._tcp.local/\",\"isLocal\":true,"
       "\"isNetwork\":false"},
      {"DEVICE-URI=ipp://h", "\"portName\":\"ipp://h\",\"isLocal\":false,\"isNetwork\":true"},
      {"device-uri= x", "\"portName\":\"\",\"isLocal\":true,\"isNetwork\":false"},
      {"device-uri=ipp://a device-uri=usb://b",
       "\"portName\":\"ipp://a\",\"portName\":\"usb://b\",\"isLocal\":true,\"isNetwork\":false"},
      {"device-uri=file:/a\\b\"c", "\"portName\":\"file:/a\\\\b\\\"c\",\"isLocal\":true,\"isNetwork\":false"},
      {"printer-state=5", "\"isConnected\":false,\"isLocal\":true,\"isNetwork\":false"},
      {"printer-state=05", "\"isConnected\":true,\"isLocal\":true,\"isNetwork\":false"},
      {"printer-state=3", "\"isConnected\":true,\"isLocal\":true,\"isNetwork\":false"},
      {"Printer-State=5 printer-state-reasons=paused",
       "\"isConnected\":false,\"isLocal\":true,\"isNetwork\":false"},
      {"printer-is-shared=true", "\"isShared\":true,\"isLocal\":true,\"isNetwork\":false"},
      {"printer-is-shared=False", "\"isShared\":false,\"isLocal\":true,\"isNetwork\":false"},
      {"printer-state=3 device-uri=ipp://h printer-is-shared=false",
       "\"isConnected\":true,\"portName\":\"ipp://"
       "h\",\"isShared\":false,\"isLocal\":false,\"isNetwork\":true"},
  };
  // ipp, https, ipps, socket, lpd and smb URIs are network, compared without case, and so is the
  // all-caps vendor scheme in the cases; usb, parallel, dnssd and no URI are local. A repeated
  // device-uri writes portName twice and the last one decides. Only printer-state exactly 5 is
  // disconnected, so 05 is connected. Tokens split at blanks, so "device-uri= x" gives an empty
  // portName.
  for (const auto& c : cases) {
    FakePrinter printer({"p"});
    FakeProcessRunner runner;
    Script(runner, "p", {}, {c.line, "device-uri=ipp://second-line-is-ignored"});
    EXPECT_EQ(Info(printer, runner),
              "[{\"name\":\"p\",\"trays\":[],\"papers\":[]," + Middle(true) + c.members + "}]")
        << c.line;
  }
}

TEST(PrintersInfo, DefaultIsTheFirstEntryComparedByteForByte) {
  FakePrinter printer({"Office", "office", "B C"});
  FakeProcessRunner runner;
  // Queue names are scripted with blanks replaced, matching how the tool is run.
  for (const char* q : {"Office", "office", "B_C"}) Script(runner, q, {}, {"x=1"});
  const std::string local = "\"isLocal\":true,\"isNetwork\":false}";
  // Only "Office" is the default; "office" differs from it only by case and is not.
  EXPECT_EQ(Info(printer, runner),
            "[{\"name\":\"Office\",\"trays\":[],\"papers\":[]," + Middle(true) + local +
                ",{\"name\":\"office\",\"trays\":[],\"papers\":[]," + Middle(false) + local +
                ",{\"name\":\"B C\",\"trays\":[],\"papers\":[]," + Middle(false) + local + "]");
}

TEST(PrintersInfo, EmptyAttributeOutputGivesTheErrorEntryAlone) {
  FakePrinter printer({"first", "B C", "third"});
  FakeProcessRunner runner;
  Script(runner, "first", {"PageSize: A4"}, {"printer-state=3"});
  Script(runner, "B_C", {"PageSize: A4"}, {});
  Script(runner, "third", {}, {"printer-state=3"});
  // B C's attribute output is empty, so reading its first line fails with the list-index message.
  // The array then holds only the Error entry, without the first printer's object.
  EXPECT_EQ(Info(printer, runner),
            "[{\"Error\":\"Printer Name: B C - Error: List index (0) out of bounds\"}]");
  EXPECT_EQ(printer.PrinterIndex(), 1) << "the failing printer stays selected";
  // Two runs for "first" and two for "B C"; "third" is never queried.
  EXPECT_EQ(runner.runs.size(), 4u) << "nothing runs after the failure";
}

// A printer object whose resolution read fails with a given message.
class FailingResolutionPrinter : public FakePrinter {
 public:
  using FakePrinter::FakePrinter;
  // Reading the horizontal resolution throws the configured message.
  int XDPI() override { throw PrinterError(message); }
  std::string message;
};

TEST(PrintersInfo, TheErrorEntryEscapesTheNameAndTheMessage) {
  // The name holds a quote, a backslash and byte 0x01; in the Error entry both the name and the
  // message go through JSON escaping.
  FailingResolutionPrinter printer({"a\"b\\c\x01"});
  printer.message = "bad \"value\" in C:\\x\nnext\x1b";
  FakeProcessRunner runner;
  Script(runner, "a\"b\\c\x01", {}, {"printer-state=3"});
  EXPECT_EQ(Info(printer, runner),
            "[{\"Error\":\"Printer Name: a\\\"b\\\\c\\u0001 - Error: bad \\\"value\\\" in "
            "C:\\\\x\\nnext\\u001b\"}]");
}

// CUPS says "true" or "false"; the member is always a JSON literal, never the raw text.
TEST(PrintersInfo, SharedIsAlwaysAJsonLiteral) {
  const struct {
    std::string token, member;
  } cases[] = {
      {"printer-is-shared=true", "true"},   {"printer-is-shared=false", "false"},
      {"printer-is-shared=TRUE", "true"},   {"printer-is-shared=", "false"},
      {"printer-is-shared=1", "false"},     {"printer-is-shared=true,\"x\":1", "false"},
      {"printer-is-shared=truex", "false"},
  };
  // Only a value equal to true, ignoring case, gives true. Empty, 1, trailing text and a value
  // carrying JSON punctuation all give false, so the raw text never reaches the JSON.
  for (const auto& c : cases) {
    FakePrinter printer({"p"});
    FakeProcessRunner runner;
    Script(runner, "p", {}, {c.token});
    EXPECT_EQ(Info(printer, runner), "[{\"name\":\"p\",\"trays\":[],\"papers\":[]," + Middle(true) +
                                         "\"isShared\":" + c.member +
                                         ",\"isLocal\":true,\"isNetwork\":false}]")
        << c.token;
  }
}

TEST(PrintersInfo, FailuresBeforeAndDuringTheTurns) {
  {
    FakePrinter printer({"A"});
    // Listing fails before any printer is reached, so the name part is empty, which gives the
    // double blank after "Printer Name:".
    printer.fail_list = "Unable to read the printer list from CUPS: the scheduler cannot be reached";
    FakeProcessRunner runner;
    EXPECT_EQ(Info(printer, runner),
              "[{\"Error\":\"Printer Name:  - Error: Unable to read the printer list from "
              "CUPS: the scheduler cannot be reached\"}]");
  }
  {
    FakePrinter printer({"A", "B"});
    FakeProcessRunner runner;
    // lpoptions cannot start at all, so the error names the first printer, A.
    runner.unstartable["lpoptions"] = true;
    EXPECT_EQ(Info(printer, runner),
              "[{\"Error\":\"Printer Name: A - Error: Failed to execute \\\"lpoptions\\\"\"}]");
  }
}

}  // namespace
}  // namespace zovk
