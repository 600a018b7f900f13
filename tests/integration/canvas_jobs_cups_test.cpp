// Image and text jobs of the job printer on the real printer object: pages laid out with the
// real canvas, handed to a private cupsd, read back from the PDF the queue received and from the
// options cupsd recorded; paper names looked up with the real lpoptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "integration/canvas_fixture.h"
#include "platform/cups_printer.h"
#include "platform/lazy_picture_loader.h"
#include "platform/posix_process.h"
#include "printing/job_printer.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/job_records.h"
#include "support/sandbox.h"

namespace zovk::testing {
namespace {

// Queues: "raw" (no PPD, 300 dpi, captured byte for byte; the default) and "office" (the test
// PPD: Letter by default, margins 18/36/18/36 pt, 600 dpi, trays Auto/Tray1/Tray2/Manual).
class CanvasJobsCups : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    ZOVK_REQUIRE_TOOLS("pdfinfo", "pdftotext", "pdfimages", "pdftoppm", "lpoptions", "lpstat");
    cups_ = std::make_unique<CupsSandbox>();
    cups_->AddCaptureQueue("raw");
    cups_->AddPpdQueue("office");
    cups_->SetDefault("raw");
    printer_ = std::make_unique<CupsPrinter>();
    form_ = std::make_unique<JobPrinter>(fp_.ui, *printer_, pictures_, fp_.sockets, processes_, fp_.run, fp_.files);
  }
  void TearDown() override {
    form_.reset();
    printer_.reset();
    cups_.reset();
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path() + "/" + name;
    WriteFile(path, bytes);
    return path;
  }
  std::vector<std::string> Messages() const { return fp_.ui.Texts(); }
  // The document of job `id` as cupsd received it (kept in its spool), saved for the PDF tools.
  std::string Document(int id) {
    cups_->WaitForJob(id);
    char spool_name[32];
    std::snprintf(spool_name, sizeof spool_name, "/spool/d%05d-001", id);
    const std::string path = dir_.path() + "/job-" + std::to_string(id) + ".pdf";
    WriteFile(path, ReadFile(cups_->Dir() + spool_name));
    return path;
  }
  // The document of the only job of `queue`.
  std::string OnlyDocument(const std::string& queue) {
    const auto ids = cups_->JobIds(queue);
    EXPECT_EQ(ids.size(), 1u) << queue;
    if (ids.empty()) throw std::runtime_error("no job on " + queue);
    return Document(ids.back());
  }
  std::map<std::string, std::string> OnlyJobOptions(const std::string& queue) {
    return cups_->JobAttributes(cups_->JobIds(queue).back(),
                                {"job-name", "copies", "PageSize", "InputSlot", "document-format"});
  }
  static std::vector<std::string> LineTexts(const std::vector<Word>& words) {
    std::vector<std::string> lines;
    double y = -1;
    int page = 0;
    for (const Word& w : words) {
      if (lines.empty() || w.y_min != y || w.page != page) {
        lines.push_back(w.text);
      } else {
        lines.back() += " " + w.text;
      }
      y = w.y_min;
      page = w.page;
    }
    return lines;
  }

  ScratchDir dir_{"zovk-canvas-jobs"};
  std::unique_ptr<CupsSandbox> cups_;
  FakePlatform fp_;
  PosixProcessRunner processes_;
  LazyPictureLoader pictures_;
  std::unique_ptr<CupsPrinter> printer_;
  std::unique_ptr<JobPrinter> form_;
};

TEST_F(CanvasJobsCups, TextJobOnTheRawQueue) {
  std::string text = "0|0|DejaVu Sans|10|0|0|0|0|#000000|1|1|1|1\r\n";
  for (int i = 1; i <= 70; ++i) text += "Line " + std::to_string(i) + " of the letter\r\n";
  form_->PrintTextFile(Write("letter.wtxt", text), 2);
  EXPECT_TRUE(Messages().empty());

  const std::string pdf = OnlyDocument("raw");
  EXPECT_EQ(PdfInfo(pdf, "Title"), "letter.wtxt");
  const auto options = OnlyJobOptions("raw");
  EXPECT_EQ(options.at("job-name"), "letter.wtxt");
  EXPECT_EQ(options.at("copies"), "2");
  const auto words = PdfWords(pdf);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0].text, "Line");
  EXPECT_NEAR(words[0].x_min, 72.0, 0.1) << "a 1-inch left margin";
  EXPECT_NEAR(words[0].y_min, 72.0, 0.1) << "a 1-inch top margin";
  const auto lines = LineTexts(words);
  ASSERT_EQ(lines.size(), 70u);
  EXPECT_EQ(lines[69], "Line 70 of the letter");
  // A line goes to the next page once the previous one ended below the bottom margin line.
  const std::string sheet = PdfInfo(pdf, "Page size");
  const double height = std::stod(sheet.substr(sheet.find(" x ") + 3));
  int last_on_first = 0;
  for (const Word& w : words) {
    if (w.page == 1) last_on_first = static_cast<int>(&w - &words[0]);
  }
  EXPECT_LE(words[static_cast<size_t>(last_on_first)].y_min, height - 72.0 + 0.1);
  EXPECT_GE(std::stoi(PdfInfo(pdf, "Pages")), 2);
  for (const Word& w : words) {
    if (w.page == 2) {
      EXPECT_NEAR(w.y_min, 72.0, 0.1) << "page 2 starts at the top margin";
      break;
    }
  }
}

// The layout goes on from one PDF of a long document to the next as on one: same font, same
// places, no page lost or doubled where they meet.
TEST_F(CanvasJobsCups, ATextJobOfManyPdfsLaysOutAsOne) {
  printer_ = std::make_unique<CupsPrinter>(CupsPrinter::TempJobFilePath, 2);
  form_ =
      std::make_unique<JobPrinter>(fp_.ui, *printer_, pictures_, fp_.sockets, processes_, fp_.run, fp_.files);
  // 72 pt lines between margins 0.5 inch apart: one line a page, after the empty first page these
  // margins give.
  std::string text = "0|0|DejaVu Sans|72|0|0|0|0|#000000|1|5|1|5.5\n";
  for (int i = 1; i <= 5; ++i) text += "Line" + std::to_string(i) + "\n";
  form_->PrintTextFile(Write("long.wtxt", text), 1);
  EXPECT_TRUE(Messages().empty());

  const int id = cups_->JobIds("raw").back();
  cups_->WaitForJob(id);
  EXPECT_EQ(cups_->JobAttributes(id, {"number-of-documents"}).at("number-of-documents"), "3");
  std::vector<Word> words;
  for (int document = 1; document <= 3; ++document) {
    char spool_name[48];
    std::snprintf(spool_name, sizeof spool_name, "/spool/d%05d-%03d", id, document);
    const std::string pdf = dir_.path() + "/part" + std::to_string(document) + ".pdf";
    WriteFile(pdf, ReadFile(cups_->Dir() + spool_name));
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    for (const Word& word : PdfWords(pdf)) words.push_back(word);
  }
  ASSERT_EQ(words.size(), 5u);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].text, "Line" + std::to_string(i + 1));
    EXPECT_EQ(words[i].page, i % 2 == 0 ? 2 : 1);
    EXPECT_NEAR(words[i].x_min, words[0].x_min, 0.01);
    EXPECT_NEAR(words[i].y_min, words[0].y_min, 0.01);
    EXPECT_NEAR(words[i].y_max - words[i].y_min, words[0].y_max - words[0].y_min, 0.01);
  }
}

TEST_F(CanvasJobsCups, JustifiedAndCentredLinesMeetTheMargins) {
  std::string line;
  for (int i = 0; i < 60; ++i) line += "justified" + std::to_string(i % 7) + " ";
  form_->PrintTextFile(Write("justified.wtxt", "0|3|DejaVu Sans|10|0|0|0|0|#000|1|1|1|1\n" + line + "\n"), 1);
  form_->PrintTextFile(Write("centred.wtxt", "0|1|DejaVu Sans|12|0|0|0|0|#000|1|1|1|1\nMiddle\n"), 1);
  ASSERT_EQ(cups_->JobIds("raw").size(), 2u);

  const auto ids = cups_->JobIds("raw");
  const auto words_of = [&](int id) {
    const std::string pdf = Document(id);
    return std::pair(PdfWords(pdf), PdfInfo(pdf, "Page size"));
  };
  const auto [justified, sheet] = words_of(ids[0]);
  const double right = std::stod(sheet) - 72.0;
  std::map<double, std::pair<double, double>> extent;  // line top -> first left, last right
  for (const Word& w : justified) {
    auto [it, added] = extent.emplace(w.y_min, std::pair(w.x_min, w.x_max));
    if (!added) it->second.second = w.x_max;
  }
  ASSERT_GE(extent.size(), 3u);
  size_t n = 0;
  for (const auto& [top, span] : extent) {
    EXPECT_NEAR(span.first, 72.0, 0.1) << top;
    if (++n < extent.size()) {
      EXPECT_NEAR(span.second, right, 4.0) << "justified up to the right margin, within a blank";
    } else {
      EXPECT_LT(span.second, right - 20) << "the last line stays as it is";
    }
  }

  const auto [centred, sheet2] = words_of(ids[1]);
  ASSERT_EQ(centred.size(), 1u);
  EXPECT_NEAR((centred[0].x_min + centred[0].x_max) / 2, std::stod(sheet2) / 2, 0.6);
}

TEST_F(CanvasJobsCups, PapersByNameOrKeywordWithTrayCopiesAndTitle) {
  std::string default_before;
  CupsSandbox::Tool({"lpstat", "-d"}, &default_before);
  const std::string user_options = std::string(getenv("HOME")) + "/.cups/lpoptions";
  const bool had_user_options = std::filesystem::exists(user_options);
  ASSERT_TRUE(form_->SelectPrinterByName("office"));
  const struct {
    const char* paper_name;
    const char* page_size;
    const char* sheet;
  } cases[] = {
      {"US Legal", "Legal", "612 x 1008"},    // a label of the printer's list
      {"Index4x6", "Index4x6", "288 x 432"},  // a choice keyword, found through lpoptions
      {"A4", "A4", "595 x 842"},
  };
  form_->JobTrayName = "Tray2";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper_name);
    form_->JobPaperName = c.paper_name;
    form_->PrintTextFile(Write("paper.wtxt", "0|0|DejaVu Sans|10|0|0|0|0|#000|0.5|0.5|0.5|0.5\nOn paper\n"),
                         3);
    EXPECT_TRUE(Messages().empty());
    const int id = cups_->JobIds("office").back();
    const std::string pdf = Document(id);
    const auto options = cups_->JobAttributes(id, {"job-name", "copies", "PageSize", "InputSlot"});
    EXPECT_EQ(options.at("PageSize"), c.page_size);
    EXPECT_EQ(options.at("InputSlot"), "Tray2");
    EXPECT_EQ(options.at("copies"), "3");
    EXPECT_EQ(options.at("job-name"), "paper.wtxt");
    EXPECT_TRUE(PdfInfo(pdf, "Page size").starts_with(c.sheet)) << PdfInfo(pdf, "Page size");
  }

  // An unknown paper: the message, the end of the run, and the text still printed on A4.
  form_->JobPaperName = "A5";
  form_->PrintTextFile(Write("a5.wtxt", "0|0|DejaVu Sans|10|0|0|0|0|#000|1|1|1|1\nStill printed\n"), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Printer Name: \"office\" - Error: Paper Size Name \"A5\" not supported."});
  EXPECT_TRUE(fp_.run.Terminating());
  const auto ids = cups_->JobIds("office");
  ASSERT_EQ(ids.size(), 4u);
  Document(ids.back());
  EXPECT_EQ(cups_->JobAttributes(ids.back(), {"PageSize"}).at("PageSize"), "A4");

  // Looking up the papers changed neither the user's default printer nor the user's options.
  std::string default_after;
  CupsSandbox::Tool({"lpstat", "-d"}, &default_after);
  EXPECT_EQ(default_after, default_before);
  EXPECT_EQ(std::filesystem::exists(user_options), had_user_options);
}

TEST_F(CanvasJobsCups, ImagesFittedOrPlacedByTheirNames) {
  MakeImage(dir_.path() + "/fit.png", 40, 20, "png");
  MakeImage(dir_.path() + "/photoPW=2PH=1PX=1PY=0.5.png", 40, 20, "png");
  // PNG content under a JPEG name: the reader goes by the content.
  MakeImage(dir_.path() + "/mislabelled.jpg", 40, 20, "png");
  form_->PrintImageFile(dir_.path() + "/fit.png", {}, 1);
  form_->PrintImageFile(dir_.path() + "/photoPW=2PH=1PX=1PY=0.5.png", {}, 1);
  form_->PrintImageFile(dir_.path() + "/mislabelled.jpg", {}, 1);
  const auto ids = cups_->JobIds("raw");
  ASSERT_EQ(ids.size(), 3u);
  std::vector<std::string> pdfs;
  for (int id : ids) pdfs.push_back(Document(id));

  // Fitted: the full width of the page, half as high, from the top left corner.
  const std::string sheet = PdfInfo(pdfs[0], "Page size");
  const double page_width = std::stod(sheet);
  auto images = PdfImages(pdfs[0]);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 40);
  EXPECT_EQ(images[0].height, 20);
  DarkBox box = RenderedDarkBox(pdfs[0], 1, 72);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_NEAR(box.right, page_width, 1);
  EXPECT_NEAR(box.bottom, page_width / 2, 1);

  // Placed: left 1 in, top 0.5 in, right edge at 2 in, bottom edge at 1 in.
  images = PdfImages(pdfs[1]);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].x_ppi, 40) << "40 pixels over 1 inch";
  EXPECT_EQ(images[0].y_ppi, 40);
  box = RenderedDarkBox(pdfs[1], 1, 72);
  EXPECT_EQ(box.left, 72);
  EXPECT_EQ(box.top, 36);
  EXPECT_EQ(box.right, 144);
  EXPECT_EQ(box.bottom, 72);

  EXPECT_EQ(PdfImages(pdfs[2]).size(), 1u);
  EXPECT_EQ(PdfInfo(pdfs[2], "Title"), "mislabelled.jpg");
}

// The printer object on CUPS, whose canvas fails right after it drew a picture into the document.
class FailingAfterDrawingPrinter : public CupsPrinter {
 public:
  Canvas& GetCanvas() override {
    canvas_.real = &CupsPrinter::GetCanvas();
    return canvas_;
  }

 private:
  struct FailingCanvas : Canvas {
    void SetFont(const CanvasFont& font) override { real->SetFont(font); }
    const CanvasFont& Font() const override { return real->Font(); }
    int TextWidth(std::string_view text) override { return real->TextWidth(text); }
    int TextHeight(std::string_view text) override { return real->TextHeight(text); }
    void TextOut(int x, int y, std::string_view text) override { real->TextOut(x, y, text); }
    void StretchDraw(int left, int top, int right, int bottom, const Picture& picture) override {
      real->StretchDraw(left, top, right, bottom, picture);
      throw PrinterError("failed after drawing");
    }
    Canvas* real = nullptr;
  } canvas_;
};

// A single JPEG file's document embeds the record's own bytes: none may be left to read them
// once the job is over and its container freed (AddressSanitizer builds see any such read).
TEST_F(CanvasJobsCups, NoDocumentOfASingleJpegOutlivesItsRecord) {
  const std::string jpeg = MakeImage(dir_.path() + "/made.jpg", 64, 48, "jpeg", 0x3080c0);
  FailingAfterDrawingPrinter failing;
  JobPrinter failing_form(fp_.ui, failing, pictures_, fp_.sockets, processes_, fp_.run, fp_.files);
  const struct {
    const char* what;
    CupsPrinter& printer;
    JobPrinter& form;
    bool refuse;        // the queue refuses jobs: the document's hand-over fails
    const char* error;  // empty: printed
    size_t jobs;        // on the queue afterwards
  } cases[] = {
      {"printed", *printer_, *form_, false, "", 1},
      // The begun document still goes out, with the picture drawn.
      {"drawing fails", failing, failing_form, false, "failed after drawing", 2},
      {"hand-over fails", *printer_, *form_, true, "not accepting jobs", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refuse) CupsSandbox::ToolOrThrow({"cupsreject", "raw"});
    auto record = std::make_unique<std::string>("zovPF:photo.jpg|" + jpeg);
    std::string error;
    try {
      c.form.PrintSingleFile(*record);
    } catch (const PrinterError& e) {
      error = e.what();
    }
    record.reset();
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_FALSE(c.printer.Printing());
    // Ending a document left behind writes the freed bytes, which AddressSanitizer reports (one
    // dropped unfinished writes nothing, so only Cairo's own unchecked code would read them).
    if (c.printer.Printing()) c.printer.EndDoc();
    EXPECT_EQ(cups_->JobIds("raw").size(), c.jobs);
  }
  CupsSandbox::ToolOrThrow({"cupsaccept", "raw"});
  for (const int id : cups_->JobIds("raw")) {
    EXPECT_NE(ReadFile(Document(id)).find(jpeg), std::string::npos) << "job " << id;
  }

  // The next record of the same name prints its own picture, nothing of the freed one.
  const std::string next = MakeImage(dir_.path() + "/next.jpg", 32, 32, "jpeg", 0xc04020);
  form_->PrintSingleFile("zovPF:photo.jpg|" + next);
  const std::string pdf = Document(cups_->JobIds("raw").back());
  EXPECT_NE(ReadFile(pdf).find(next), std::string::npos);
  const RenderedPage page = RenderPage(pdf, 1, 36);
  EXPECT_TRUE(Near(page.Pixel(page.width / 2, page.width / 4), 0xc04020, 8))
      << std::hex << page.Pixel(page.width / 2, page.width / 4);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CanvasJobsCups, UnprintableImagesLeaveNothingQueued) {
  const std::string png = MakeImage(dir_.path() + "/made.png", 40, 20, "png");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"zero.png", PngClaiming(png, 0, 0)},
      {"huge.png", PngClaiming(png, 20000, 20000)},
      {"empty.jpg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(form_->PrintImageFile(Write(c.name, c.bytes), {}, 1), PrinterError);
    EXPECT_FALSE(printer_->Printing());
  }
  EXPECT_TRUE(cups_->JobIds("raw").empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CanvasJobsCups, OddTextStillPrintsAndBrokenSettingsPrintNothing) {
  // An unknown font falls back to an installed one; bytes that are no UTF-8 print as U+FFFD.
  form_->PrintTextFile(
      Write("odd.wtxt", "0|0|No Such Font 42|10|1|1|1|1|#123|1|1|1|1\nplain caf\xC3\xA9 bad\xFF\xFEtail\n"),
      1);
  EXPECT_TRUE(Messages().empty());
  const auto lines = LineTexts(PdfWords(OnlyDocument("raw")));
  EXPECT_EQ(lines, std::vector<std::string>{"plain caf\xC3\xA9 bad\xEF\xBF\xBD\xEF\xBF\xBDtail"});

  form_->PrintTextFile(Write("broken.wtxt", "0|0|DejaVu Sans|10|0|0|0|0|#000|1|1|1\nNever\n"), 1);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Printer Name: \"raw\" - Error: List index (12) out of bounds"});
  EXPECT_FALSE(printer_->Printing());
  EXPECT_EQ(cups_->JobIds("raw").size(), 1u) << "the aborted document never reached CUPS";
}

TEST_F(CanvasJobsCups, AMegabyteWordWithoutBlanksPrintsOnItsOwnLine) {
  const std::string word(1 << 20, 'w');
  form_->PrintTextFile(Write("long.wtxt", "0|3|DejaVu Sans|10|0|0|0|0|#000|1|1|1|1\n" + word + "\nafter\n"),
                       1);
  EXPECT_TRUE(Messages().empty());
  const std::string pdf = OnlyDocument("raw");
  EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
  const auto words = PdfWords(pdf);
  ASSERT_EQ(words.size(), 2u);
  // It starts at the margin and runs off the page: only what lies on the page is read back.
  EXPECT_EQ(words[0].text, std::string(words[0].text.size(), 'w'));
  EXPECT_GT(words[0].text.size(), 50u);
  EXPECT_NEAR(words[0].x_min, 72.0, 0.1);
  EXPECT_EQ(words[1].text, "after");
  EXPECT_GT(words[0].y_min, 72.5) << "an empty line comes before the over-long word";
}

TEST_F(CanvasJobsCups, ATextJobAfterThePrintDialogPrintsOnItsPaperAndOrientation) {
  ScopedEnv temp("TEMP", dir_.path());
  PrintDialogChoice choice;
  choice.printer_name = "office";
  choice.copies = 2;
  choice.paper = "A4";
  choice.orientation = Orientation::kLandscape;
  fp_.ui.dialog_answers.push_back(choice);
  form_->ProcessClientPrintJob(
      JobRecordBytes("zovPF:dialog.wtxt|0|0|DejaVu Sans|10|0|0|0|0|#000|1|1|1|1\nTurned\n", 5));
  EXPECT_TRUE(Messages().empty());
  const std::string pdf = OnlyDocument("office");
  // Field 0 "0" asks for portrait: the text job's own orientation wins over the dialog's.
  EXPECT_TRUE(PdfInfo(pdf, "Page size").starts_with("595 x 842")) << PdfInfo(pdf, "Page size");
  const auto options = OnlyJobOptions("office");
  EXPECT_EQ(options.at("PageSize"), "A4");
  EXPECT_EQ(options.at("copies"), "1") << "canvas printing keeps the job's copies";

  // An image without "PO=" keeps the orientation the dialog chose.
  fp_.ui.dialog_answers.push_back(choice);
  form_->ProcessClientPrintJob(
      JobRecordBytes("zovPF:wide.png|" + MakeImage(dir_.path() + "/w.png", 4, 2, "png"), 5));
  const auto ids = cups_->JobIds("office");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_TRUE(PdfInfo(Document(ids[1]), "Page size").starts_with("842 x 595"));
}

}  // namespace
}  // namespace zovk::testing
