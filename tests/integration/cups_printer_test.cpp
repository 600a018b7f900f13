/*
 * Drives CupsPrinter against a real CUPS scheduler held in a CupsSandbox. Each test adds queues,
 * defaults or lpoptions entries first and only then builds a CupsPrinter, because the printer list
 * is read once per object and later changes are not seen. The checks cover list order with the
 * default first, selection by index with -1 meaning the default, and the error text for a refused
 * index. They also cover copies kept across selections and the resolution each kind of queue
 * reports. The last test needs no scheduler: it points the client library at a socket path nothing
 * serves.
 */
#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/cups_sandbox.h"

namespace zovk {
namespace {

using testing::CupsSandbox;
using Names = std::vector<std::string>;

class CupsPrinterTest : public ::testing::Test {
 protected:
  // The sandbox is emplaced only after ZOVK_REQUIRE_CUPSD has passed, which is why cups_ is an
  // optional rather than a plain member; cups() dereferences it unchecked and is valid only after
  // this.
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    cups_.emplace();
  }
  CupsSandbox& cups() { return *cups_; }

  // The test PPD with another DefaultResolution, for a queue of its own.
  std::string PpdWithDefaultResolution(const std::string& value) {
    const std::string text = testing::ReadFileText(CupsSandbox::TestPpdPath());
    const std::string path = cups().Dir() + "/res-" + value + ".ppd";
    // Only the exact text *DefaultResolution: 600dpi is replaced. The copy goes into the sandbox
    // directory as res-<value>.ppd, for example res-1200x600dpi.ppd. The temporary stream is
    // closed at the end of the statement, before the path is returned.
    std::ofstream(path) << std::regex_replace(text, std::regex(R"(\*DefaultResolution: 600dpi)"),
                                              "*DefaultResolution: " + value);
    return path;
  }

  std::optional<CupsSandbox> cups_;
};

TEST_F(CupsPrinterTest, DefaultFirstThenCupsOrder) {
  cups().AddCaptureQueue("alpha");
  cups().AddPpdQueue("Office", "Acme Office Printer", "Room 1");
  cups().AddDeviceQueue("net", "socket://127.0.0.1:9");
  cups().AddCaptureQueue("zulu");
  cups().SetDefault("net");

  CupsPrinter printer;
  // The server default net, added third, comes first; the other three keep their CUPS order alpha,
  // Office, zulu.
  EXPECT_EQ(printer.Printers(), (Names{"net", "alpha", "Office", "zulu"}));
  EXPECT_EQ(printer.PrinterIndex(), 0) << "nothing selected yet: the default";
  EXPECT_EQ(printer.PrinterName(), "net");

  printer.SetPrinterIndex(2);
  EXPECT_EQ(printer.PrinterIndex(), 2);
  EXPECT_EQ(printer.PrinterName(), "Office");
  // -1 selects the default, which reads back as index 0 because the default heads the list.
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_EQ(printer.PrinterName(), "net");

  // With four entries the accepted indices are -1 to 3: 4 is one past the end and -2 lies below
  // the default marker, so each must raise PrinterError naming the index and the count.
  for (int bad : {4, -2, 100}) {
    try {
      printer.SetPrinterIndex(bad);
      ADD_FAILURE() << "index " << bad << " accepted";
    } catch (const PrinterError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Printer index " + std::to_string(bad) + " is out of range (4 printers installed)");
    }
  }
  EXPECT_EQ(printer.PrinterName(), "net") << "a refused index keeps the selection";

  // Copies are expected to belong to the CupsPrinter object rather than the selected queue, so
  // changing the index must leave 3.
  printer.SetCopies(3);
  printer.SetPrinterIndex(1);
  EXPECT_EQ(printer.Copies(), 3) << "copies stay across selections";
}

TEST_F(CupsPrinterTest, WithoutAnyDefaultTheFirstEntryIsTheDefault) {
  cups().AddCaptureQueue("b");
  cups().AddCaptureQueue("A");
  CupsPrinter printer;
  // Added as b then A, the list still reads A, b, so without a default the order is not insertion
  // order, and index -1 resolves to whatever comes first.
  EXPECT_EQ(printer.Printers(), (Names{"A", "b"}));
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterName(), printer.Printers()[0]);
}

TEST_F(CupsPrinterTest, UserDefaultAndInstancesFromLpoptions) {
  cups().AddPpdQueue("office");
  cups().AddCaptureQueue("raw");
  cups().SetDefault("office");
  // The user's own choice (~/.cups/lpoptions) wins over the server's, as for lpr.
  CupsSandbox::ToolOrThrow({"lpoptions", "-d", "raw"});
  // This creates the instance office/draft with its own Resolution; it is listed right after
  // office, and the user default raw set just above goes ahead of the server default office.
  CupsSandbox::ToolOrThrow({"lpoptions", "-p", "office/draft", "-o", "Resolution=300dpi"});

  CupsPrinter printer;
  EXPECT_EQ(printer.Printers(), (Names{"raw", "office", "office/draft"}));
  printer.SetPrinterIndex(1);
  // Index 1 is office itself, reporting its PPD default of 600 dpi; index 2 is the instance, whose
  // saved Resolution=300dpi gives 300 in both directions.
  EXPECT_EQ(printer.XDPI(), 600);
  printer.SetPrinterIndex(2);
  EXPECT_EQ(printer.XDPI(), 300) << "the instance's saved Resolution";
  EXPECT_EQ(printer.YDPI(), 300);
}

TEST_F(CupsPrinterTest, ResolutionOfPpdRawAndClassQueues) {
  cups().AddPpdQueue("ppd600");
  cups().AddDeviceQueue("ppd1200", "socket://127.0.0.1:9", PpdWithDefaultResolution("1200x600dpi"));
  cups().AddCaptureQueue("raw");
  // Adding ppd1200 to class team creates the class; team has no PPD of its own yet must report its
  // member's 1200x600, and 1200x600dpi is expected to split into x 1200 and y 600.
  CupsSandbox::ToolOrThrow({"lpadmin", "-p", "ppd1200", "-c", "team"});  // a class: no queue of its own
  const struct {
    std::string name;
    int x, y;
  } cases[] = {
      {"ppd1200", 1200, 600},
      {"ppd600", 600, 600},
      {"raw", CupsPrinter::kFallbackDpi, CupsPrinter::kFallbackDpi},
      {"team", 1200, 600},
  };
  CupsPrinter printer;
  // The cases array is in list order so cases[i] pairs with index i; the ASSERT keeps the loop
  // from comparing mismatched pairs if the order differs.
  ASSERT_EQ(printer.Printers(), (Names{"ppd1200", "ppd600", "raw", "team"}));
  for (int i = 0; i < 4; ++i) {
    printer.SetPrinterIndex(i);
    EXPECT_EQ(printer.PrinterName(), cases[i].name);
    EXPECT_EQ(printer.XDPI(), cases[i].x) << cases[i].name;
    EXPECT_EQ(printer.YDPI(), cases[i].y) << cases[i].name;
  }
}

// Naming the default before the list is read asks CUPS for the default alone; it must be the
// printer the list puts first, whichever rule made it the default.
TEST_F(CupsPrinterTest, DefaultNamedBeforeTheListAgreesWithTheList) {
  cups().AddCaptureQueue("alpha");
  cups().AddCaptureQueue("beta");
  cups().AddPpdQueue("office");
  // Each lambda builds a fresh CupsPrinter so every call sees the sandbox as it is now;
  // default_alone selects -1 without ever calling Printers() first.
  const auto default_alone = [] {
    CupsPrinter printer;
    printer.SetPrinterIndex(-1);
    return printer.PrinterName();
  };
  const auto first_of_list = [] {
    CupsPrinter printer;
    return printer.Printers().at(0);
  };
  EXPECT_EQ(default_alone(), first_of_list()) << "no default at all";
  cups().SetDefault("beta");
  EXPECT_EQ(default_alone(), "beta");
  EXPECT_EQ(first_of_list(), "beta");
  // The user default set by lpoptions replaces the server default beta, and both lookups must
  // follow it.
  CupsSandbox::ToolOrThrow({"lpoptions", "-d", "office"});
  EXPECT_EQ(default_alone(), "office") << "the user's own default wins";
  EXPECT_EQ(first_of_list(), "office");
}

TEST_F(CupsPrinterTest, NoPrinterInstalled) {
  CupsPrinter printer;
  EXPECT_TRUE(printer.Printers().empty());
  // With nothing installed there is no default, so PrinterIndex is -1, selecting -1 is still
  // accepted with an empty name, and index 0 is out of range.
  EXPECT_EQ(printer.PrinterIndex(), -1);
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterName(), "");
  EXPECT_THROW(printer.SetPrinterIndex(0), PrinterError);
}

TEST_F(CupsPrinterTest, TheListIsReadOnce) {
  cups().AddCaptureQueue("first");
  CupsPrinter printer;
  EXPECT_EQ(printer.Printers(), (Names{"first"}));
  // The queue added after the first Printers() call must not appear, because the list is kept from
  // the first read.
  cups().AddCaptureQueue("added-later");
  EXPECT_EQ(printer.Printers(), (Names{"first"}));
}

TEST(CupsPrinterUnreachable, RaisesPrinterErrorNamingTheServer) {
  // The process id keeps parallel runs from sharing one path. cupsSetServer with this path makes
  // the client use that local socket, and cupsSetServer(nullptr) at the end returns to the default
  // server for later tests.
  const std::string server = "/tmp/zovk-no-cupsd-" + std::to_string(::getpid()) + ".sock";
  cupsSetServer(server.c_str());
  CupsPrinter printer;
  try {
    printer.Printers();
    ADD_FAILURE() << "no error";
  } catch (const PrinterError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to read the printer list from CUPS: the scheduler at " + server + " cannot be reached");
  }
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace zovk
