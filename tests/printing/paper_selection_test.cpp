/*
 * Drives JobPrinter::SetPaperSizeByName on the fake platform: the second printer is selected,
 * three papers are installed, and the output of "lpoptions -p Front_Desk -l" is scripted. Without
 * a paper name nothing happens. A name equal to an installed paper is selected without running any
 * tool. Otherwise the first PageSize line from lpoptions is searched, and the keyword's position
 * picks the installed paper at that index. An unlisted keyword, a position past the installed list
 * or a paper the printer refuses shows one error and ends the run; a missing PageSize line changes
 * nothing, and a tool that cannot start raises ProcessError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/printing_fixture.h"

namespace zovk::testing {
namespace {

class PaperSelection : public PrintingTest {
 protected:
  // The papers set here are the list that a position found in the lpoptions output indexes into.
  PaperSelection() {
    fp.printer.SetPrinterIndex(1);  // "Front Desk": queue "Front_Desk"
    fp.printer.papers = {"US Letter", "A4", "US Legal"};
  }
  // The output is keyed by the joined argument vector, so it is returned only for a run with
  // exactly kLpoptions.
  void Answer(std::vector<std::string> lines) {
    fp.processes.outputs[FakeProcessRunner::Join(kLpoptions)] = lines;
  }
  static std::string Error(const std::string& text) {
    return "Printer Name: \"Front Desk\" - Error: " + text;
  }

  const std::vector<std::string> kLpoptions{"lpoptions", "-p", "Front_Desk", "-l"};
};

TEST_F(PaperSelection, NoPaperNameTouchesNothing) {
  form.SetPaperSizeByName();
  EXPECT_EQ(fp.printer.paper_list_reads, 0);
  EXPECT_TRUE(Runs().empty());
  EXPECT_TRUE(fp.printer.events.empty());
}

TEST_F(PaperSelection, AnExactPaperNameIsSelectedWithoutTheTool) {
  Answer({"PageSize/Media Size: Letter A4 Legal"});
  form.JobPaperName = "A4";
  form.SetPaperSizeByName();
  EXPECT_EQ(fp.printer.events, std::vector<std::string>{"Paper A4"});
  EXPECT_TRUE(Runs().empty());
  EXPECT_FALSE(fp.run.Terminating());
}

// Positions carry over to the installed list. "Legal" is at 1 once the default mark is dropped,
// which selects papers[1] "A4". In the third line, Custom after a blank keeps position 0, so
// A4Small lands at 2, "US Legal".
TEST_F(PaperSelection, ChoiceKeywordsSelectThePaperAtTheSamePosition) {
  const struct {
    const char* line;
    const char* paper_name;
    const char* selected;
  } cases[] = {
      {"PageSize/Media Size: Letter *Legal A4Small", "Legal", "A4"},
      {"PageSize/Size:Custom.8x11 Letter A4Small Legal", "A4Small", "A4"},
      {"PageSize/Size: Custom.8x11 Letter A4Small", "A4Small", "US Legal"},
      {"pagesize/size: Letter", "Letter", "US Letter"},
      {"PageSize/Size: Letter 5\"x7", "5\\\"x7", "A4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The fixture's fakes live on across rounds, so each round clears the events and runs first.
    fp.printer.events.clear();
    fp.processes.runs.clear();
    // A non-PageSize line comes first and a second PageSize line follows, so only the case's own
    // line can decide the paper.
    Answer({"InputSlot/Source: *Auto Tray1", c.line, "PageSize/Size: Other"});
    form.JobPaperName = c.paper_name;
    form.SetPaperSizeByName();
    // Asked with -p: -d would make the queue the user's default printer.
    EXPECT_EQ(Runs(), std::vector<std::vector<std::string>>{kLpoptions});
    EXPECT_EQ(fp.printer.events, std::vector<std::string>{std::string("Paper ") + c.selected});
    EXPECT_TRUE(fp.ui.messages.empty());
  }
}

// Each case builds a fresh FakePlatform, so the messages and the terminating flag it checks start
// empty. Tabloid at position 3, past the three installed papers, gives the out-of-bounds text. No
// case leaves a paper set.
TEST_F(PaperSelection, PapersThatCannotBeSelectedAreReportedAndTheRunEnds) {
  const struct {
    std::vector<std::string> lines;
    const char* paper_name;
    bool refuse;
    std::string message;
  } cases[] = {
      {{"PageSize/Size: Letter A4"}, "a4", false, Error("Paper Size Name \"a4\" not supported.")},
      {{"PageSize/Size:"}, "A5", false, Error("Paper Size Name \"A5\" not supported.")},
      {{"PageSize/Size: a b c Tabloid"}, "Tabloid", false, Error("List index (3) out of bounds")},
      {{"PageSize/Size: Letter"}, "Letter", true, Error("Paper \"US Letter\" is not supported")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FakePlatform p;
    p.printer = FakePrinter({"Office Laser", "Front Desk"});
    p.printer.SetPrinterIndex(1);
    p.printer.papers = {"US Letter", "A4", "US Legal"};
    p.printer.refuse_paper = c.refuse;
    p.processes.outputs[FakeProcessRunner::Join(kLpoptions)] = c.lines;
    JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    f.JobPaperName = c.paper_name;
    f.SetPaperSizeByName();
    ASSERT_EQ(p.ui.messages.size(), 1u);
    EXPECT_EQ(p.ui.messages[0].caption, "Quillora Error");
    EXPECT_EQ(p.ui.messages[0].text, c.message);
    EXPECT_TRUE(p.run.Terminating());
    EXPECT_EQ(p.printer.paper, "");
  }
}

// Both an empty answer and one without a PageSize line leave the paper unchanged, show no message
// and keep the run going.
TEST_F(PaperSelection, WithoutAPageSizeLineThePaperStaysSilently) {
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{}, std::vector<std::string>{"InputSlot/Source: A4", "Duplex: None"}}) {
    Answer(lines);
    form.JobPaperName = "A4Small";
    form.SetPaperSizeByName();
    EXPECT_TRUE(fp.ui.messages.empty());
    EXPECT_TRUE(fp.printer.events.empty());
    EXPECT_FALSE(fp.run.Terminating());
  }
}

// The ProcessError reaches the caller, and no message is shown first.
TEST_F(PaperSelection, AToolThatCannotStartIsPassedOn) {
  fp.processes.unstartable["lpoptions"] = true;
  form.JobPaperName = "A4Small";
  EXPECT_THROW(form.SetPaperSizeByName(), ProcessError);
  EXPECT_TRUE(fp.ui.messages.empty());
}

}  // namespace
}  // namespace zovk::testing
