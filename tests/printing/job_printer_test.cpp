/*
 * Tests how the job printer handles client print job records. Each record is a little-endian
 * 32-bit content length, the content, a kind byte, and for some kinds bar-separated printer
 * information. Kind 0 prints on the default printer through lpr. Kind 1 names a printer with an
 * optional fall-back, tray and paper. Kinds 2 and 3 are refused port kinds, kind 4 sends to a
 * network address and port, kind 5 opens a print dialog, and the other values in these cases
 * change nothing. Tray, paper, the printer selection and the dialog flag persist across the
 * records given to one JobPrinter.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/int_text.h"
#include "printing/printing_fixture.h"

namespace zovk::testing {
namespace {

// The whole text is compared, so any wording change in the kind 2 and kind 3 messages must be made
// here too.
constexpr char kLpt[] =
    "Direct printing to LPT port is not supported. Use CUPS to install the LPT printer and then specify the "
    "assigned printer name instead of the LPT port number.";
constexpr char kSerial[] =
    "Direct printing to Serial port (RS232) is not supported. Use CUPS to install the Serial (RS232) printer "
    "and "
    "then specify the assigned printer name instead of the Serial port info.";

// Shown when no installed printer matches a name exactly; malformed UTF-8 in the name appears with
// replacement characters.
std::string Missing(const std::string& name) {
  return "The specified printer name \"" + name + "\" does not exist or is not installed in this machine.";
}

using JobPrinting = PrintingTest;

// A record needs the 4 length bytes plus the kind byte, and the length must be non-negative and
// leave room for that byte after the content. For example, length 3 in a 7-byte record puts the
// kind byte at offset 7, past the end, and INT32_MAX must be refused the same way. Each refusal
// shows exactly one error, ends the run, runs no process and selects no printer.
TEST_F(JobPrinting, RecordsOutsideTheirLimitsAreRefusedWithAMessage) {
  const struct {
    const char* name;
    std::string record;
    std::string message;
  } cases[] = {
      {"empty", "", "The print job record is not valid: it is shorter than 5 bytes."},
      {"length field only", LeInt32(0), "The print job record is not valid: it is shorter than 5 bytes."},
      {"negative length", LeInt32(-1) + std::string("\x00xyz", 4),
       "The print job record is not valid: its content length is negative."},
      {"length reaches the kind byte", LeInt32(3) + "abc",
       "The print job record is not valid: its content length runs past the end of the record."},
      {"length far past the end", LeInt32(INT32_MAX) + std::string("abc\x00", 4),
       "The print job record is not valid: its content length runs past the end of the record."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    // Hand over exactly the record's bytes in a buffer of their own: ASan sees any read past them.
    const std::unique_ptr<char[]> buf(new char[c.record.size() + 1]);
    std::copy(c.record.begin(), c.record.end(), buf.get());
    f.ProcessClientPrintJob(std::string_view(buf.get(), c.record.size()));
    ASSERT_EQ(p.ui.messages.size(), 1u);
    EXPECT_EQ(p.ui.messages[0].caption, "Quillora Error");
    EXPECT_EQ(p.ui.messages[0].text, c.message);
    EXPECT_EQ(p.ui.messages[0].kind, MessageKind::kError);
    EXPECT_TRUE(p.run.Terminating());
    EXPECT_TRUE(p.processes.runs.empty());
    EXPECT_TRUE(p.printer.selections.empty());
  }
}

// 4 length bytes, 3 content bytes and the kind byte with nothing after it are accepted. The third
// lpr argument names the queue: the printer name with the space turned into an underscore.
TEST_F(JobPrinting, RecordEndingAtItsKindByteIsWellFormed) {
  form.ProcessClientPrintJob(JobRecordBytes("abc", 0));
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0][2], "-POffice_Laser");
  EXPECT_TRUE(fp.ui.messages.empty());
}

TEST_F(JobPrinting, EveryKindByte) {
  // Garbage printer information must change nothing for the kinds that do not read it.
  const std::string info = "Front Desk|1|Tray 9|A9";
  // Kinds 1, 4 and 5 read the information and have their own tests. Kind 0 selects the default
  // printer, recorded as index -1, and runs lpr. Kinds 2 and 3 show their port messages and end
  // the run. Every other value up to 255 does nothing and leaves the run going. No kind here sets
  // a tray or paper, opens a socket or shows a dialog.
  for (int kind = 0; kind <= 255; ++kind) {
    if (kind == 1 || kind == 4 || kind == 5) continue;
    SCOPED_TRACE("kind " + std::to_string(kind));
    FakePlatform p;
    p.printer = FakePrinter({"Office Laser", "Front Desk"});
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    f.ProcessClientPrintJob(JobRecordBytes("data", static_cast<unsigned char>(kind), info));
    EXPECT_EQ(f.JobTrayName, "");
    EXPECT_EQ(f.JobPaperName, "");
    EXPECT_EQ(p.sockets.created, 0);
    EXPECT_EQ(p.ui.print_dialogs, 0);
    if (kind == 0) {
      EXPECT_EQ(p.printer.selections, std::vector<int>{-1});
      ASSERT_EQ(p.processes.runs.size(), 1u);
      EXPECT_EQ(p.processes.runs[0][2], "-POffice_Laser");
      EXPECT_FALSE(p.run.Terminating());
    } else if (kind == 2 || kind == 3) {
      ASSERT_EQ(p.ui.messages.size(), 1u);
      EXPECT_EQ(p.ui.messages[0].text, kind == 2 ? kLpt : kSerial);
      EXPECT_EQ(p.ui.messages[0].caption, "Quillora Error");
      EXPECT_TRUE(p.run.Terminating());
      EXPECT_TRUE(p.processes.runs.empty());
    } else {
      EXPECT_TRUE(p.ui.messages.empty());
      EXPECT_TRUE(p.processes.runs.empty());
      EXPECT_TRUE(p.printer.selections.empty());
      EXPECT_FALSE(p.run.Terminating());
    }
  }
}

// Field 1 is the printer name, matched exactly or as "default" in any case. Field 2 is the
// fall-back flag: exactly "1" sends an unmatched name to the default printer, while " 1" does not.
// Fields 3 and 4 set the tray and paper even when the printer is missing; the case-sensitive "def"
// keeps the current value, an empty field clears it, and later fields are ignored. Quotes keep a
// bar inside the name, and that quoted name here matches nothing, so it falls back.
TEST_F(JobPrinting, NamedPrinterFields) {
  const struct {
    const char* name;
    std::string info;
    std::string queue;    // the lpr queue, or empty when nothing prints
    std::string message;  // empty when none
    std::string tray, paper;
  } cases[] = {
      {"exact name", "Front Desk", "Front_Desk", "", "start tray", "start paper"},
      {"keyword in any case", "DeFaULT|0", "Office_Laser", "", "start tray", "start paper"},
      {"keyword wins over fall-back text", "default|x|def|def", "Office_Laser", "", "start tray",
       "start paper"},
      {"case differs, fall-back", "front desk|1", "Office_Laser", "", "start tray", "start paper"},
      {"case differs, no fall-back", "front desk", "", Missing("front desk"), "start tray", "start paper"},
      {"fall-back needs exactly 1", "Nope| 1", "", Missing("Nope"), "start tray", "start paper"},
      {"missing printer still sets tray and paper", "Nope|0|Tray 2|A4", "", Missing("Nope"), "Tray 2", "A4"},
      {"def keeps both", "Front Desk|0|def|def", "Front_Desk", "", "start tray", "start paper"},
      {"def is case-sensitive", "Front Desk|0|DEF|Def", "Front_Desk", "", "DEF", "Def"},
      {"two empty fields empty both", "Front Desk|0||", "Front_Desk", "", "", ""},
      {"three fields take the tray only", "Front Desk|0|Tray 3", "Front_Desk", "", "Tray 3", "start paper"},
      {"fields past the fourth are ignored", "Front Desk|0|T|P|x|y", "Front_Desk", "", "T", "P"},
      {"quoted name holding the delimiter", "\"Front|Desk\"|1", "Office_Laser", "", "start tray",
       "start paper"},
      {"UTF-8 name", "B\xC3\xBCro", "B\xC3\xBCro", "", "start tray", "start paper"},
      {"malformed UTF-8 is shown readable", "B\xFCro", "", Missing("B\xEF\xBF\xBDro"), "start tray",
       "start paper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.printer = FakePrinter({"Office Laser", "Front Desk", "B\xC3\xBCro"});
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    f.JobTrayName = "start tray";
    f.JobPaperName = "start paper";
    f.ProcessClientPrintJob(JobRecordBytes("data", 1, c.info));
    if (c.queue.empty()) {
      EXPECT_TRUE(p.processes.runs.empty());
    } else {
      ASSERT_EQ(p.processes.runs.size(), 1u);
      EXPECT_EQ(p.processes.runs[0][2], "-P" + c.queue);
    }
    if (c.message.empty()) {
      EXPECT_TRUE(p.ui.messages.empty());
      EXPECT_FALSE(p.run.Terminating());
    } else {
      ASSERT_EQ(p.ui.messages.size(), 1u);
      EXPECT_EQ(p.ui.messages[0].text, c.message);
      EXPECT_TRUE(p.run.Terminating());
    }
    EXPECT_EQ(f.JobTrayName, c.tray);
    EXPECT_EQ(f.JobPaperName, c.paper);
  }
}

// Reading field 0 of empty information throws std::out_of_range with this message. Nothing is
// selected, no process runs and no message is shown.
TEST_F(JobPrinting, NamedPrinterWithNoInformationRaisesAndSelectsNothing) {
  try {
    form.ProcessClientPrintJob(JobRecordBytes("data", 1, ""));
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "List index (0) out of bounds");
  }
  EXPECT_TRUE(fp.printer.selections.empty());
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(fp.ui.messages.empty());
}

// Only an exact match selects. A failed lookup, including an empty name, keeps the previous
// selection and records nothing, so the selections are just 1 and then -1 for "DEFAULT".
TEST_F(JobPrinting, SelectPrinterByNameKeepsSelectionWhenNotFound) {
  ASSERT_TRUE(form.SelectPrinterByName("Front Desk"));
  EXPECT_EQ(fp.printer.PrinterName(), "Front Desk");
  EXPECT_FALSE(form.SelectPrinterByName("Front desk"));
  EXPECT_FALSE(form.SelectPrinterByName(""));
  EXPECT_EQ(fp.printer.PrinterName(), "Front Desk");
  EXPECT_TRUE(form.SelectPrinterByName("DEFAULT"));
  EXPECT_EQ(fp.printer.selections, (std::vector<int>{1, -1}));
}

// Content with a single-file marker prints only its data, with a 4-argument lpr run. Any other
// content, including bare markers and empty content, goes byte for byte with 6 arguments.
TEST_F(JobPrinting, ContentKinds) {
  const struct {
    const char* name;
    std::string content;
    std::string printed;  // the file lpr got, read back
    bool raw;
  } cases[] = {
      {"single file", "zovPF:x.txt|data", "data", false},
      {"bare single-file marker is raw data", "zovPF:", "zovPF:", true},
      {"bare file-group marker is raw data", "zovPFG:", "zovPFG:", true},
      {"markers are case-sensitive", "ZOVPF:abc", "ZOVPF:abc", true},
      {"empty content is raw data", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.printer = FakePrinter({"Office Laser"});
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    f.ProcessClientPrintJob(JobRecordBytes(c.content, 0));
    ASSERT_EQ(p.processes.runs.size(), 1u);
    EXPECT_EQ(ReadFile(p.processes.runs[0].back()), c.printed);
    EXPECT_EQ(p.processes.runs[0].size(), c.raw ? 6u : 4u);
    EXPECT_TRUE(p.ui.messages.empty());
  }
  // A group is unpacked before anything prints: one that is no ZIP archive fails as a whole.
  FakePlatform p;
  zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
  // Group content that is no ZIP archive throws std::runtime_error before lpr runs.
  EXPECT_THROW(f.ProcessClientPrintJob(JobRecordBytes("zovPFG:not a zip", 0)), std::runtime_error);
  EXPECT_TRUE(p.processes.runs.empty());
}

// The information must have exactly three fields: an address, a second address used only when the
// first is empty, and a port. The port is not range-checked, so -7 is used as given. Any other
// field count shows one message and ends the run without a socket. Kind 4 never selects a local
// printer.
TEST_F(JobPrinting, NetworkPrinterFields) {
  const struct {
    const char* name;
    std::string info;
    std::string address;  // empty: refused with the network-info message
    int port;
  } cases[] = {
      {"first address wins", "10.0.0.5|printer.lan|9100", "10.0.0.5", 9100},
      {"empty first field takes the second", "|printer.lan|9100", "printer.lan", 9100},
      {"no range test on the port", "10.0.0.5||-7", "10.0.0.5", -7},
      {"two fields", "10.0.0.5|9100", "", 0},
      {"four fields", "10.0.0.5|x|9100|y", "", 0},
      {"empty information", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    f.ProcessClientPrintJob(JobRecordBytes("zovPF:file.pdf", 4, c.info));
    EXPECT_TRUE(p.printer.selections.empty());
    if (c.address.empty()) {
      EXPECT_EQ(p.sockets.created, 0);
      ASSERT_EQ(p.ui.messages.size(), 1u);
      EXPECT_EQ(p.ui.messages[0].text, "Invalid Network (IP/Ethernet) Printer info.");
      EXPECT_TRUE(p.run.Terminating());
    } else {
      ASSERT_EQ(p.sockets.connections.size(), 1u);
      EXPECT_EQ(p.sockets.connections[0].address, c.address);
      EXPECT_EQ(p.sockets.connections[0].port, c.port);
      // A file marker is not unpacked: the content goes out byte for byte.
      EXPECT_EQ(p.sockets.connections[0].sent, std::vector<std::string>{"zovPF:file.pdf"});
      EXPECT_TRUE(p.ui.messages.empty());
      EXPECT_FALSE(p.run.Terminating());
    }
  }
}

TEST_F(JobPrinting, NetworkPortThatIsNoIntegerRaisesBeforeSending) {
  // The port must be a whole decimal int. Letters, empty text, a leading space, trailing text and
  // a value past 32 bits each throw ConvertError before any socket is created.
  for (const char* port : {"abc", "", " 9100", "9100x", "99999999999"}) {
    SCOPED_TRACE(port);
    FakePlatform p;
    zovk::JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    EXPECT_THROW(f.ProcessClientPrintJob(JobRecordBytes("data", 4, std::string("10.0.0.5||") + port)),
                 ConvertError);
    EXPECT_EQ(p.sockets.created, 0);
  }
}

TEST_F(JobPrinting, NetworkFailureClosesTheMainWindow) {
  // The connect result 111 appears in the message, and the failure ends the run.
  fp.sockets.scripts["10.0.0.9"] = {.connect_result = 111};
  form.ProcessClientPrintJob(JobRecordBytes("data", 4, "10.0.0.9||9100"));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Could not connect to \"10.0.0.9\". Connection Error: 111"});
  EXPECT_TRUE(fp.run.Terminating());
}

TEST_F(JobPrinting, ConfirmedPrintDialogSelectsThePrinterAndItsCopies) {
  fp.ui.dialog_answers.push_back(PrintDialogChoice{"Front Desk", 3, "", std::nullopt});
  // The dialog's choice selects Front Desk and sets 3 copies on the printer object, but the lpr
  // run uses 2, taken from PCC=2 in the content. Kind 5 does not read its information, so the tray
  // stays empty.
  form.ProcessClientPrintJob(JobRecordBytes("PCC=2|data", 5, "Office Laser|1|Tray 1|A4"));
  EXPECT_TRUE(form.PrinterChosenByDialog);
  EXPECT_EQ(fp.printer.PrinterName(), "Front Desk");
  EXPECT_EQ(fp.printer.Copies(), 3);
  ASSERT_EQ(Runs().size(), 1u);
  // Raw data keeps the job's own copies.
  EXPECT_EQ(Runs()[0], Lpr(2, "Front_Desk", Runs()[0].back()));
  EXPECT_EQ(form.JobTrayName, "");  // the information of kind 5 is never read
  EXPECT_FALSE(fp.run.Terminating());
}

TEST_F(JobPrinting, DialogPaperTheQueueDoesNotListLeavesThePaperAndPrints) {
  fp.printer.papers = {"A4"};
  // A paper the queue does not list is left unset, so the paper stays empty, yet the orientation
  // is still applied and the job prints without a message.
  fp.ui.dialog_answers.push_back(PrintDialogChoice{"Front Desk", 1, "na_letter", Orientation::kLandscape});
  form.ProcessClientPrintJob(JobRecordBytes("data", 5));
  EXPECT_EQ(fp.printer.paper, "");
  EXPECT_EQ(fp.printer.orientation, Orientation::kLandscape);
  EXPECT_EQ(Runs().size(), 1u);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(JobPrinting, CancelledPrintDialogClosesSilently) {
  // A cancelled dialog shows no message and prints nothing but still ends the run; the dialog flag
  // stays false.
  fp.ui.dialog_answers.push_back(std::nullopt);
  form.ProcessClientPrintJob(JobRecordBytes("data", 5));
  EXPECT_EQ(fp.ui.print_dialogs, 1);
  EXPECT_FALSE(form.PrinterChosenByDialog);
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(fp.ui.messages.empty());
  EXPECT_TRUE(fp.run.Terminating());
}

TEST_F(JobPrinting, PrintDialogChoiceUnknownToThePrinterObjectIsRefused) {
  // The dialog may name a printer the printer object does not know; that choice is refused with
  // the missing-printer message.
  fp.ui.dialog_answers.push_back(PrintDialogChoice{"Added Later", 1, "", std::nullopt});
  form.ProcessClientPrintJob(JobRecordBytes("data", 5));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Missing("Added Later")});
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(fp.run.Terminating());
}

// A group of records as one download hands them over: the state and the selection carry over,
// a refused record stops nothing, and after the window was closed the dialog ends at once.
TEST_F(JobPrinting, StateCarriesAcrossTheRecordsOfARun) {
  fp.ui.dialog_answers.push_back(PrintDialogChoice{"Office Laser", 4, "", std::nullopt});  // never taken
  // "one" prints on Front Desk with Tray 2 and A4. "two" names a missing printer, sets Tray 3,
  // keeps A4 through def and gives the only message, closing the window. "three", kind 255, does
  // nothing. "four" still prints on Front Desk. "five" records a dialog but takes no answer. "six"
  // prints on the default printer.
  form.ProcessClientPrintJob(JobRecordBytes("one", 1, "Front Desk|0|Tray 2|A4"));
  form.ProcessClientPrintJob(JobRecordBytes("two", 1, "Missing|0|Tray 3|def"));
  form.ProcessClientPrintJob(JobRecordBytes("three", 255));
  form.ProcessClientPrintJob(JobRecordBytes("four", 1, "Front Desk|0|def|def"));
  form.ProcessClientPrintJob(JobRecordBytes("five", 5));  // the window is closed: cancelled at once
  form.ProcessClientPrintJob(JobRecordBytes("six", 0));

  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Missing("Missing")});
  EXPECT_EQ(fp.ui.events[1], "print-dialog");
  EXPECT_EQ(fp.ui.dialog_answers.size(), 1u);
  EXPECT_FALSE(form.PrinterChosenByDialog);
  EXPECT_EQ(form.JobTrayName, "Tray 3");
  EXPECT_EQ(form.JobPaperName, "A4");
  ASSERT_EQ(Runs().size(), 3u);
  EXPECT_EQ(Runs()[0][2], "-PFront_Desk");
  EXPECT_EQ(ReadFile(Runs()[0].back()), "one");
  EXPECT_EQ(Runs()[1][2], "-PFront_Desk");
  EXPECT_EQ(ReadFile(Runs()[1].back()), "four");
  EXPECT_EQ(Runs()[2][2], "-POffice_Laser");
  EXPECT_EQ(ReadFile(Runs()[2].back()), "six");
}

TEST_F(JobPrinting, DialogFlagStaysSetForTheRestOfTheRun) {
  // The first dialog sets the flag. The later cancelled dialog neither clears it nor prints, and
  // kind 0 afterwards still uses the default queue.
  fp.ui.dialog_answers.push_back(PrintDialogChoice{"Front Desk", 2, "", std::nullopt});
  form.ProcessClientPrintJob(JobRecordBytes("one", 5));
  fp.ui.dialog_answers.push_back(std::nullopt);
  form.ProcessClientPrintJob(JobRecordBytes("two", 5));
  form.ProcessClientPrintJob(JobRecordBytes("three", 0));
  EXPECT_TRUE(form.PrinterChosenByDialog);
  EXPECT_EQ(fp.printer.Copies(), 2);  // settings made on the printer object are never reset
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[1][2], "-POffice_Laser");
}

TEST_F(JobPrinting, PaperAndOrientationOfTheDialogStayOnThePrinter) {
  fp.printer.papers = {"Letter", "A4"};
  PrintDialogChoice choice;
  choice.printer_name = "Front Desk";
  choice.copies = 2;
  choice.paper = "A4";
  choice.orientation = Orientation::kLandscape;
  fp.ui.dialog_answers.push_back(choice);
  // A confirmed dialog records copies, then a listed paper, then the orientation, in that order.
  form.ProcessClientPrintJob(JobRecordBytes("one", 5));
  EXPECT_EQ(fp.printer.events, (std::vector<std::string>{"Copies 2", "Paper A4", "Landscape"}));

  // A dialog that changed neither leaves them as they were.
  fp.printer.events.clear();
  choice.paper.clear();
  choice.orientation.reset();
  fp.ui.dialog_answers.push_back(choice);
  // With an empty paper and no orientation, only copies are set; the paper and orientation from
  // the earlier dialog stay in place.
  form.ProcessClientPrintJob(JobRecordBytes("two", 5));
  EXPECT_EQ(fp.printer.events, std::vector<std::string>{"Copies 2"});
  EXPECT_EQ(fp.printer.paper, "A4");
  EXPECT_EQ(fp.printer.orientation, Orientation::kLandscape);
}

}  // namespace
}  // namespace zovk::testing
