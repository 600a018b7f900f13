/*
 * Runs the printer inventory functions against a private cupsd and against a shell script named
 * lpoptions placed first on PATH. Each test decodes their base64 result and compares it exactly
 * with text built by Object and Attributes. The CUPS fixture sets up seven queues in SetUp, and
 * ExpectedJson lists them with the chosen default moved to the front. The script fixture serves
 * per-queue files to cover output that a real CUPS cannot be made to print. Because the comparison
 * is exact, member order and spacing matter as well as values.
 */
#include "inventory/printer_inventory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base64.h"
#include "platform/cups_printer.h"
#include "platform/posix_process.h"
#include "platform/text.h"
#include "support/base64_decode.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

namespace fs = std::filesystem;
using testing::CupsSandbox;
using testing::DecodeBase64;

// The leading asterisk on the default choice is kept in the JSON as lpoptions marks it, just as
// "*A4" survives in the script test further down.
const std::string kPpdTrays = R"(["*Auto","Tray1","Tray2","Manual"])";
const std::string kPpdPapers = R"(["*Letter","A4","Legal","Index4x6","Custom.WIDTHxHEIGHT"])";
// Queues that report no resolution are expected to carry CupsPrinter::kFallbackDpi as both hRes
// and vRes.
constexpr int kNone = CupsPrinter::kFallbackDpi;

// One printer object as the description writes it.
std::string Object(const std::string& name, const std::string& trays, const std::string& papers,
                   bool is_default, int dpi, const std::string& attribute_members, bool network) {
  // attribute_members is pasted directly in front of isLocal, so it must end with a comma, as
  // Attributes' output does, or be empty. isBIDIEnabled is always written as false.
  return "{\"name\":\"" + name + "\",\"trays\":" + trays + ",\"papers\":" + papers +
         ",\"isBIDIEnabled\":false,\"isDefault\":" + (is_default ? "true" : "false") +
         ",\"hRes\":" + std::to_string(dpi) + ",\"vRes\":" + std::to_string(dpi) + "," + attribute_members +
         (network ? "\"isLocal\":false,\"isNetwork\":true}" : "\"isLocal\":true,\"isNetwork\":false}");
}

// shared is raw JSON text ("true" or "false"), not a bool, and the trailing comma lets the result
// slot straight into Object.
std::string Attributes(const std::string& uri, const std::string& shared, bool connected) {
  return "\"portName\":\"" + uri + "\",\"isShared\":" + shared +
         ",\"isConnected\":" + (connected ? "true" : "false") + ",";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrinterInventoryCups : public ::testing::Test {
 protected:
  // Only "held" is stopped, so it is the one queue whose isConnected is expected false. Sharing is
  // set explicitly on every queue so that each isShared value is known.
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    cups_.emplace();
    CupsSandbox& c = *cups_;
    c.AddPpdQueue("office", "Acme Office Printer", "Room 1");
    c.AddCaptureQueue("raw");
    c.AddDeviceQueue("net", "socket://127.0.0.1:9");
    c.AddPpdQueue("held");
    c.StopQueue("held", "held for inspection");
    c.AddCaptureQueue("shared");
    c.AddCaptureQueue(kOddName);
    // A description this long pushes the later attributes past what lpoptions prints.
    c.AddDeviceQueue("longinfo", "socket://127.0.0.1:9");
    // The description of more than 12000 characters is why ExpectedJson gives "longinfo" only a
    // portName, with no isShared or isConnected.
    CupsSandbox::ToolOrThrow({"lpadmin", "-p", "longinfo", "-D", std::string(12000, 'x') + " words here"});
    // Every queue except "shared" is unshared, so exactly one object expects isShared true.
    for (const char* q : {"office", "raw", "net", "held", kOddName, "longinfo"}) c.SetShared(q, false);
    c.SetShared("shared", true);
    c.SetDefault("office");
  }

  // Every queue in list order: the default first, then CUPS's order (by name, ignoring case), as the
  // description must write it.
  std::string ExpectedJson(const std::string& default_name) {
    CupsSandbox& c = *cups_;
    const struct {
      std::string name;
      std::string text;
    } objects[] = {
        {kOddName, Object(kOddName, "[]", "[]", default_name == kOddName, kNone,
                          Attributes(c.CaptureUri(kOddName), "false", true), false)},
        {"held", Object("held", kPpdTrays, kPpdPapers, default_name == "held", 600,
                        Attributes(c.CaptureUri("held"), "false", false), false)},
        {"longinfo", Object("longinfo", "[]", "[]", default_name == "longinfo", kNone,
                            "\"portName\":\"socket://127.0.0.1:9\",", true)},
        {"net", Object("net", "[]", "[]", default_name == "net", kNone,
                       Attributes("socket://127.0.0.1:9", "false", true), true)},
        {"office", Object("office", kPpdTrays, kPpdPapers, default_name == "office", 600,
                          Attributes(c.CaptureUri("office"), "false", true), false)},
        {"raw", Object("raw", "[]", "[]", default_name == "raw", kNone,
                       Attributes(c.CaptureUri("raw"), "false", true), false)},
        {"shared", Object("shared", "[]", "[]", default_name == "shared", kNone,
                          Attributes(c.CaptureUri("shared"), "true", true), false)},
    };
    // first receives the default's object and rest collects every other one with a leading comma.
    // For default "raw" this gives "[raw," followed by the odd name, held, longinfo, net, office
    // and shared in that order.
    std::string first;
    std::string rest;
    for (const auto& o : objects) {
      if (o.name == default_name)
        first = o.text;
      else
        rest += "," + o.text;
    }
    return "[" + first + rest + "]";
  }

  // The name contains escaped bytes, a dot, a comma and an '@'. ExpectedJson uses it unescaped, so
  // it must reach the JSON and the names list byte for byte.
  static constexpr const char* kOddName = "B\xc3\xbcro-Drucker_2.OG,a@b";
  // Optional so the sandbox is only built in SetUp, after ZOVK_REQUIRE_CUPSD has run.
  std::optional<CupsSandbox> cups_;
};

// The inventory walks the printer object through every queue and leaves it on the last one in list
// order, which is "shared".
TEST_F(PrinterInventoryCups, DescribesEveryQueueAsLpoptionsReportsIt) {
  CupsPrinter printer;
  PosixProcessRunner processes;
  EXPECT_EQ(DecodeBase64(GetPrintersInfoBase64(printer, processes)), ExpectedJson("office"));
  EXPECT_EQ(printer.PrinterName(), "shared") << "the last printer stays selected";
}

// Names are joined with '|' in the same order as the JSON, default first, and afterwards the
// printer is back at index 0.
TEST_F(PrinterInventoryCups, NamesListInListOrder) {
  CupsPrinter printer;
  EXPECT_EQ(DecodeBase64(GetPrinterNamesBase64(printer)),
            std::string("office|") + kOddName + "|held|longinfo|net|raw|shared");
  EXPECT_EQ(printer.PrinterIndex(), 0);
}

// The first half checks that a report neither changes the system default nor creates the user's
// lpoptions file. The second half sets a user default and checks that the file survives untouched.
TEST_F(PrinterInventoryCups, ReportLeavesTheUserDefaultUntouched) {
  const fs::path user_file = cups_->Dir() + "/home/.cups/lpoptions";
  const std::string before = CupsSandbox::ToolOrThrow({"lpstat", "-d"});
  ASSERT_EQ(before, "system default destination: office\n");
  {
    CupsPrinter printer;
    PosixProcessRunner processes;
    GetPrintersInfoBase64(printer, processes);
  }
  EXPECT_EQ(CupsSandbox::ToolOrThrow({"lpstat", "-d"}), before);
  EXPECT_FALSE(fs::exists(user_file)) << "nothing may write the user's lpoptions";

  // With a user default of its own: it leads the list, and its file stays as it was.
  CupsSandbox::ToolOrThrow({"lpoptions", "-d", "raw"});
  ASSERT_TRUE(fs::exists(user_file));
  // The inode catches a file replaced by rename, and the nanosecond mtime catches an in-place
  // rewrite even when the content is identical.
  struct stat st_before {};
  ::stat(user_file.c_str(), &st_before);
  const std::string content = ReadFile(user_file);
  {
    CupsPrinter printer;
    PosixProcessRunner processes;
    EXPECT_EQ(DecodeBase64(GetPrintersInfoBase64(printer, processes)), ExpectedJson("raw"));
  }
  struct stat st_after {};
  ::stat(user_file.c_str(), &st_after);
  EXPECT_EQ(ReadFile(user_file), content);
  EXPECT_EQ(st_after.st_ino, st_before.st_ino);
  EXPECT_EQ(st_after.st_mtim.tv_sec, st_before.st_mtim.tv_sec);
  EXPECT_EQ(st_after.st_mtim.tv_nsec, st_before.st_mtim.tv_nsec);
  EXPECT_EQ(CupsSandbox::ToolOrThrow({"lpstat", "-d"}), "system default destination: raw\n");
}

// With no queues the JSON is an empty array, and the names result is the empty string rather than
// base64 of anything.
TEST(PrinterInventoryNoPrinter, EmptyArrayFromAnEmptyScheduler) {
  ZOVK_REQUIRE_CUPSD();
  CupsSandbox cups;
  CupsPrinter printer;
  PosixProcessRunner processes;
  EXPECT_EQ(DecodeBase64(GetPrintersInfoBase64(printer, processes)), "[]");
  EXPECT_EQ(GetPrinterNamesBase64(printer), "");
}

// A stand-in "lpoptions" first on PATH, for what CUPS itself cannot be made to print.
// It logs its arguments and prints DIR/<queue>.options (with -l) or DIR/<queue>.attrs.
class StandInLpoptions : public ::testing::Test {
 protected:
  // The script logs each argument in brackets, one call per line. It reads $2 as the queue name
  // after -p, and $3 being -l selects the .options file instead of .attrs. It always writes to
  // stderr and exits 3, so the inventory has to use stdout whatever the exit status is.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zovk-lpoptions-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "lpoptions")
        << "#!/bin/sh\n"
           "d=$(dirname \"$0\")\n"
           "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$d/argv.log\"\n"
           "echo >> \"$d/argv.log\"\n"
           "if [ \"$3\" = -l ]; then f=\"$d/$2.options\"; else f=\"$d/$2.attrs\"; fi\n"
           "[ -f \"$f\" ] && cat \"$f\"\n"
           "echo 'lpoptions: stand-in noise on stderr' >&2\n"
           "exit 3\n";
    fs::permissions(dir_ / "lpoptions", fs::perms(0755));
    // path_ is reset in TearDown before the directory is removed, which restores the caller's
    // PATH.
    path_.emplace("PATH", dir_.string() + ":" + GetEnv("PATH"));
  }
  void TearDown() override {
    path_.reset();
    fs::remove_all(dir_);
  }
  // Binary mode keeps "\r\n" in the written files exactly, which the quoting test depends on.
  void Output(const std::string& queue, const std::string& options, const std::string& attrs) {
    std::ofstream(dir_ / (queue + ".options"), std::ios::binary) << options;
    std::ofstream(dir_ / (queue + ".attrs"), std::ios::binary) << attrs;
  }
  std::string Describe(const std::vector<std::string>& names) {
    testing::FakePrinter printer(names);
    PosixProcessRunner processes;
    return DecodeBase64(GetPrintersInfoBase64(printer, processes));
  }
  std::string ArgvLog() { return ReadFile(dir_ / "argv.log"); }

  fs::path dir_;
  std::optional<testing::ScopedEnv> path_;
};

// The blank becomes '_' in both lpoptions calls, the -l call first, while the JSON keeps "Office
// Printer". printer-state=3 yields isConnected true, and with no printer-is-shared line no
// isShared member is written.
TEST_F(StandInLpoptions, BlankInANameBecomesAnUnderscoreForTheToolOnly) {
  Output("Office_Printer", "PageSize/Size: *A4 Letter\n", "device-uri=usb://Acme/P printer-state=3\n");
  EXPECT_EQ(Describe({"Office Printer"}),
            "[" +
                Object("Office Printer", "[]", R"(["*A4","Letter"])", true, 600,
                       "\"portName\":\"usb://Acme/P\",\"isConnected\":true,", false) +
                "]");
  EXPECT_EQ(ArgvLog(), "[-p][Office_Printer][-l]\n[-p][Office_Printer]\n");
}

// The trailing " \r" on the first line is dropped. The tab inside "up\tper" is kept and written as
// \t. Quotes and backslashes are escaped. Both PageSize lines feed a single papers array, and
// printer-is-shared=true becomes isShared true, with no isConnected because no printer-state is
// given.
TEST_F(StandInLpoptions, QuotesBackslashesAndTwoPageSizeLines) {
  Output("q", "PageSize/Size: *A\"4 B\\5 \r\nInputSlot/Tray: up\tper\nPageSize/More: C5\n",
         "device-uri=file:/a\"b\\c printer-is-shared=true\n");
  EXPECT_EQ(Describe({"q"}), "[" +
                                 Object("q", R"(["up\tper"])", R"(["*A\"4","B\\5","C5"])", true, 600,
                                        R"("portName":"file:/a\"b\\c","isShared":true,)", false) +
                                 "]");
}

// "first" has empty options but attributes, and "second" has the reverse. The whole result
// collapses to one Error object that names "second"; first's object does not appear.
TEST_F(StandInLpoptions, EmptyAttributeOutputIsTheErrorEntry) {
  Output("first", "", "printer-state=3\n");
  Output("second", "PageSize: A4\n", "");
  EXPECT_EQ(Describe({"first", "second"}),
            "[{\"Error\":\"Printer Name: second - Error: List index (0) out of bounds\"}]");
}

// The options line is several hundred kilobytes. Finding both the first two sizes and the last
// one, followed by the end of the papers array, shows nothing was cut off.
TEST_F(StandInLpoptions, OutputLargerThanAPipeIsReadWhole) {
  std::string options = "PageSize/Size:";
  for (int i = 0; i < 40000; ++i) options += " S" + std::to_string(i);
  Output("big", options + "\n", "printer-state=3\n");
  const std::string json = Describe({"big"});
  EXPECT_NE(json.find("\"S0\",\"S1\","), std::string::npos);
  EXPECT_NE(json.find(",\"S39999\"],"), std::string::npos);
}

}  // namespace
}  // namespace zovk
