/*
 * Drives PrintTextFile from start to finish on the fake printer. Each job file is written into the
 * test's temporary directory, and the recorded printer events are compared. A job's first line
 * holds the settings and the remaining lines hold text. The tests cover the order of setup and
 * drawing events, placing lines and paging, wrapping, alignment, justification, quoting and the
 * clipping of huge words. They also cover failures, which abort the document, show one message and
 * end the run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "printing/printing_fixture.h"

namespace zovk::testing {
namespace {

using Events = std::vector<std::string>;

// 100 dots per inch and a page of 8.5 x 11 inches: 1-inch margins give L = T = 100,
// W = 650 and the bottom margin line at 1000. The fake canvas: 10 units a byte, lines 50 high.
class TextJobs : public PrintingTest {
 protected:
  // Each test gets a fresh fixture with these values, and only the alignment cases change
  // page_width between runs.
  TextJobs() {
    fp.printer.SetPrinterIndex(0);
    fp.printer.xdpi = 100;
    fp.printer.ydpi = 100;
    fp.printer.page_width = 850;
    fp.printer.page_height = 1100;
  }
  // Binary mode writes the bytes as given, so "\r" and "\r\n" reach the reader unchanged. The file
  // name comes back in the Title event.
  std::string Job(const std::string& content, const std::string& name = "job.wtxt") {
    const std::string path = temp_dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Portrait, Sans 10, black and 1-inch margins, with only the alignment field varying.
  static std::string Settings(const std::string& alignment) {
    return "0|" + alignment + "|Sans|10|0|0|0|0|#000000|1|1|1|1\n";
  }
  // The drawing and page events only.
  Events Drawn() const {
    Events out;
    for (const auto& e : fp.printer.events) {
      // An rfind at position 0 is a prefix test.
      if (e.rfind("Text ", 0) == 0 || e == "NewPage") out.push_back(e);
    }
    return out;
  }
  // The printer name is the one the fixture selects at index 0.
  static std::string Error(const std::string& text) {
    return "Printer Name: \"Office Laser\" - Error: " + text;
  }
};

TEST_F(TextJobs, SettingsThenTextInOrder) {
  form.JobTrayName = "Tray 2";
  // Size 11.5 rounds to 12, and colour 0xFF8000 appears in decimal as 16744448. Only bold and
  // underline are set, giving "b u". The double blank between the words collapses to one.
  form.PrintTextFile(Job("0|0|DejaVu Serif|11.5|1|0|1|0|#FF8000|1|1|1|1\r\nHello  world\r\n", "letter.wtxt"),
                     3);
  EXPECT_EQ(fp.printer.events,
            (Events{"Copies 3", "Title letter.wtxt", "Bin Tray 2", "Portrait", "BeginDoc",
                    "Font DejaVu Serif 12 b u #16744448", "Text 100,100 Hello world", "EndDoc"}));
  EXPECT_TRUE(fp.ui.messages.empty());
  EXPECT_FALSE(fp.run.Terminating());
}

TEST_F(TextJobs, LinesFillThePageThenGoOnTheNext) {
  std::string text = Settings("0");
  // The 19th line starts at y 1000, on the bottom margin line. The 20th would start at 1050, so it
  // opens a new page at the top margin.
  for (int i = 1; i <= 21; ++i) text += "w" + std::to_string(i) + "\n";
  form.PrintTextFile(Job(text), 1);
  Events want;
  for (int i = 1; i <= 19; ++i)
    want.push_back("Text 100," + std::to_string(50 + 50 * i) + " w" + std::to_string(i));
  want.insert(want.end(), {"NewPage", "Text 100,100 w20", "Text 100,150 w21"});
  EXPECT_EQ(Drawn(), want);
  EXPECT_EQ(fp.printer.events.back(), "EndDoc");
}

TEST_F(TextJobs, LineBreaksOfAnyKindAndEmptyLinesTakeTheirPlace) {
  // The lines are "a", "b", "", "  \t " and "c". The empty line and the blank line draw nothing
  // but still take y 200 and 250, so "c" lands at 300.
  form.PrintTextFile(Job(Settings("0") + "a\rb\r\n\n  \t \nc\r"), 1);
  EXPECT_EQ(Drawn(), (Events{"Text 100,100 a", "Text 100,150 b", "Text 100,300 c"}));
}

TEST_F(TextJobs, AlignmentPlacesEachLine) {
  const struct {
    const char* alignment;
    int page_width;
    std::string line;
    Events drawn;
  } cases[] = {
      // The second piece is 650 wide: in 655 units 5 are free (2.5 -> 2), in 657 units 7 (3.5 -> 4).
      {"1", 855, "a " + std::string(65, 'c'), {"Text 422,100 a", "Text 102,150 " + std::string(65, 'c')}},
      {"1", 857, "a " + std::string(65, 'c'), {"Text 424,100 a", "Text 104,150 " + std::string(65, 'c')}},
      {"2", 850, "right side", {"Text 650,100 right side"}},
      {"0", 850, "  left\tside ", {"Text 100,100 left side"}},
      {"4", 850, "left", {"Text 100,100 left"}},
      {"-7", 850, "left", {"Text 100,100 left"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alignment) + " " + std::to_string(c.page_width));
    fp.printer.events.clear();
    fp.printer.page_width = c.page_width;
    // The text area width W is page_width - 200. In the centred case, "a" (10 wide) in 655 units
    // leaves 645 free, and 322.5 rounds to 322, giving x 422. The right-aligned text is 100 wide,
    // so x = 100 + 650 - 100 = 650.
    form.PrintTextFile(Job(Settings(c.alignment) + c.line + "\n"), 1);
    EXPECT_EQ(Drawn(), c.drawn);
  }
}

TEST_F(TextJobs, WrappingAtTheRightMargin) {
  // " " + 64 bytes reach W = 650 exactly and stay on the line. An over-long first word gets an
  // empty line before it (y 200, nothing drawn).
  const std::string w64(64, 'a');
  // The second line's 70 bytes are 700 units, wider than 650, so they form the over-long first
  // word.
  form.PrintTextFile(Job(Settings("0") + w64 + " b\n" + std::string(70, 'x') + " y\n"), 1);
  EXPECT_EQ(Drawn(), (Events{"Text 100,100 " + w64, "Text 100,150 b", "Text 100,250 " + std::string(70, 'x'),
                             "Text 100,300 y"}));
}

TEST_F(TextJobs, JustifiedLinesReachTheRightMarginButTheLast) {
  std::string line;
  // Each word is five bytes, followed by a blank.
  for (int i = 0; i < 40; ++i) line += "word" + std::to_string(i % 10) + " ";
  form.PrintTextFile(Job(Settings("3") + line + "\n"), 1);
  const Events drawn = Drawn();
  ASSERT_EQ(drawn.size(), 4u);  // 240 bytes of words in lines of at most 65
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(drawn[i]);
    const std::string prefix = "Text 100," + std::to_string(100 + 50 * i) + " ";
    ASSERT_EQ(drawn[i].rfind(prefix, 0), 0u);
    const std::string text = drawn[i].substr(prefix.size());
    if (i + 1 < drawn.size()) {
      EXPECT_GT(static_cast<int>(text.size()) * 10, 640);  // wider than W - SW
      EXPECT_EQ(text.find("  ") == std::string::npos, false);
    } else {
      EXPECT_EQ(text.find("  "), std::string::npos);
    }
  }
  // 590 units after the trim; six blanks, right to left, take it past 640.
  const std::string first = drawn[0].substr(std::string("Text 100,100 ").size());
  // The extra blanks fill the six rightmost gaps, from word3 onward, and 590 + 60 = 650.
  EXPECT_EQ(first, "word0 word1 word2 word3  word4  word5  word6  word7  word8  word9");
}

TEST_F(TextJobs, QuotedPassagesStayTogether) {
  // The quote marks are dropped, the double blank inside the quotes survives, and "" inside a
  // quoted passage becomes one literal quote.
  form.PrintTextFile(Job(Settings("0") + "say \"two  words\" and \"a \"\"quote\"\"\"\n"), 1);
  EXPECT_EQ(Drawn(), (Events{"Text 100,100 say two  words and a \"quote\""}));
}

TEST_F(TextJobs, OnlySettingsGiveAnEmptyDocument) {
  form.PrintTextFile(Job("1|0|Sans|10|0|0|0|0|#000|1|1|1|1"), 1);
  // Leading "1" gives landscape. Without text lines the font is set and the document ends with no
  // Text event, and colour #000 appears as #0.
  EXPECT_EQ(fp.printer.events,
            (Events{"Copies 1", "Title job.wtxt", "Landscape", "BeginDoc", "Font Sans 10 #0", "EndDoc"}));
}

TEST_F(TextJobs, BytesReachTheCanvasUnchanged) {
  // Invalid UTF-8 is not repaired here: the canvas decides how to show it.
  form.PrintTextFile(Job(Settings("0") + "caf\xC3\xA9 \xFF\xFE \xC3\n"), 1);
  EXPECT_EQ(Drawn(), (Events{"Text 100,100 caf\xC3\xA9 \xFF\xFE \xC3"}));
}

TEST_F(TextJobs, AMegabyteLineWithoutBlanksIsOneWordOnItsOwnLine) {
  // One word, 10,485,760 units wide, after the empty line that comes before it. Only what can
  // fall on the 850-unit page (and a page width beside it) is drawn, in parts of 1024 bytes.
  const std::string word(1 << 20, 'm');
  const struct {
    const char* alignment;
    std::string drawn;
  } cases[] = {
      {"0", "Text 100,150 " + word.substr(0, 1024)},
      {"3", "Text 100,150 " + word.substr(0, 1024)},
      {"2", "Text -9490,150 " + word.substr(0, 1024)},  // its end at the right margin, 750
      {"1", "Text -9815,150 " + word.substr(0, 2048)},  // 511 parts after x = -5242455
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    fp.printer.events.clear();
    // Events are cleared for each alignment, so each run must show exactly one Text event.
    form.PrintTextFile(Job(Settings(c.alignment) + word + "\n"), 1);
    EXPECT_EQ(Drawn(), (Events{c.drawn}));
    EXPECT_EQ(fp.printer.events.back(), "EndDoc");
  }
}

TEST_F(TextJobs, NegativeMarginsWidenTheTextArea) {
  form.PrintTextFile(Job("0|2|Sans|10|0|0|0|0|#000|-1|-0.5|-1|-1\nx\n"), 1);
  // A top margin of -0.5 inch makes T = -50. The right edge is -100 + 1050 = 950, so the 10-unit
  // "x" starts at 940.
  EXPECT_EQ(Drawn(), (Events{"Text 940,-50 x"}));  // L -100, W 1050
}

TEST_F(TextJobs, FailuresAbortTheDocumentAndEndTheRun) {
  const struct {
    const char* name;
    std::string content;
    bool begun;
    std::string message;
  } cases[] = {
      {"empty file", "", false, Error("List index (0) out of bounds")},
      {"empty settings line", "\nHello\n", false, Error("List index (0) out of bounds")},
      {"12 fields", "0|0|Sans|10|0|0|0|0|#000|1|1|1\nHello\n", true, Error("List index (12) out of bounds")},
      {"one field", "0\nHello\n", true, Error("List index (1) out of bounds")},
      {"alignment", "0|left|Sans|10|0|0|0|0|#000|1|1|1|1\nHello\n", true,
       Error("\"left\" is an invalid integer")},
      {"size", "0|0|Sans|big|0|0|0|0|#000|1|1|1|1\nHello\n", true, Error("\"big\" is an invalid float")},
      {"margin with a comma", "0|0|Sans|10|0|0|0|0|#000|1|1,5|1|1\nHello\n", true,
       Error("\"1,5\" is an invalid float")},
      {"enormous margin", "0|0|Sans|10|0|0|0|0|#000|1e300|1|1|1\nHello\n", true,
       Error("The value 1e+302 is out of range")},
      {"margin past 32 bits", "0|0|Sans|10|0|0|0|0|#000|1|1|1|21474837\nHello\n", true,
       Error("The value 2147483700 is out of range")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own platform and JobPrinter, so every run starts with no messages and
    // not terminating.
    FakePlatform p;
    p.printer = FakePrinter({"Office Laser"});
    p.printer.SetPrinterIndex(0);
    p.printer.xdpi = p.printer.ydpi = 100;
    JobPrinter f(p.ui, p.printer, p.pictures, p.sockets, p.processes, p.run, p.files);
    f.PrintTextFile(Job(c.content), 1);
    const Events& e = p.printer.events;
    // The empty file and an empty settings line fail on field 0, the orientation, before BeginDoc.
    // Every other case fails after it, so it sees one Abort and never EndDoc.
    EXPECT_EQ(std::count(e.begin(), e.end(), "BeginDoc"), c.begun ? 1 : 0);
    EXPECT_EQ(std::count(e.begin(), e.end(), "Abort"), c.begun ? 1 : 0);
    EXPECT_EQ(std::count(e.begin(), e.end(), "EndDoc"), 0);
    EXPECT_FALSE(p.printer.Printing());
    ASSERT_EQ(p.ui.messages.size(), 1u);
    EXPECT_EQ(p.ui.messages[0].caption, "Quillora Error");
    // The reported value is the margin times the 100 dpi. 1e300 becomes 1e+302, and 21474837
    // becomes 2147483700, which exceeds the 32-bit limit 2147483647.
    EXPECT_EQ(p.ui.messages[0].text, c.message);
    EXPECT_TRUE(p.run.Terminating());
  }
}

// CUPS refuses more than 9999 copies only when the drawn document is handed over.
TEST_F(TextJobs, CopiesPastTheLimitAreRefusedBeforeAnythingIsDrawn) {
  form.PrintTextFile(Job(Settings("0") + "Hello\n"), 10000);
  // The refusal happens before any printer event and shows a plain message, and unlike parse
  // failures it does not end the run.
  EXPECT_TRUE(fp.printer.events.empty());
  EXPECT_EQ(MessageTexts(), Events{"The job asks for 10000 copies; at most 9999 copies can be printed. "
                                   "Nothing was printed."});
  EXPECT_FALSE(fp.run.Terminating());

  fp.ui.messages.clear();
  // 9999 copies is the largest count accepted.
  form.PrintTextFile(Job(Settings("0") + "Hello\n"), 9999);
  EXPECT_EQ(fp.printer.events.front(), "Copies 9999");
  EXPECT_EQ(Drawn(), Events{"Text 100,100 Hello"});
  EXPECT_TRUE(fp.ui.messages.empty());
}

TEST_F(TextJobs, FailuresOutsideTheFileAreReportedTheSameWay) {
  // The message carries the system's reason after the quoted path.
  form.PrintTextFile(temp_dir_ + "/missing.wtxt", 1);
  EXPECT_EQ(MessageTexts(), Events{Error("Unable to open file \"" + temp_dir_ +
                                         "/missing.wtxt\": No such file or directory")});

  fp.ui.messages.clear();
  fp.printer.fail_end_doc = "The printer is gone";
  // A failure at EndDoc is reported in the same form as a parse failure.
  form.PrintTextFile(Job(Settings("0") + "x\n"), 1);
  EXPECT_EQ(MessageTexts(), Events{Error("The printer is gone")});

  fp.ui.messages.clear();
  fp.printer.events.clear();
  fp.processes.unstartable["lpoptions"] = true;
  form.JobPaperName = "A5";
  // Setting a paper name makes the job run lpoptions. When lpoptions cannot start, the error comes
  // before BeginDoc.
  form.PrintTextFile(Job(Settings("0") + "x\n"), 1);
  EXPECT_EQ(MessageTexts(), Events{Error("Failed to execute \"lpoptions\"")});
  EXPECT_EQ(std::count(fp.printer.events.begin(), fp.printer.events.end(), "BeginDoc"), 0);
}

TEST_F(TextJobs, AnUnknownPaperIsReportedAndTheTextStillPrints) {
  form.JobPaperName = "A5";
  // The blank in the printer name becomes "_" in the lpoptions call. The output lists only A4, so
  // A5 is reported while drawing continues to EndDoc.
  fp.processes.outputs[FakeProcessRunner::Join({"lpoptions", "-p", "Office_Laser", "-l"})] = {"PageSize: A4"};
  form.PrintTextFile(Job(Settings("0") + "still printed\n"), 1);
  EXPECT_EQ(MessageTexts(), Events{Error("Paper Size Name \"A5\" not supported.")});
  EXPECT_EQ(Drawn(), Events{"Text 100,100 still printed"});
  EXPECT_EQ(fp.printer.events.back(), "EndDoc");
}

}  // namespace
}  // namespace zovk::testing
