// Documents drawn on the real printer object and handed to a private cupsd: the PDF the queue
// received, read back with poppler-utils, and the options cupsd recorded for the job.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "integration/canvas_fixture.h"
#include "platform/canvas/picture_bands.h"
#include "platform/canvas/pixbuf_picture.h"
#include "platform/cups_printer.h"
#include "platform/lazy_picture_loader.h"
#include "platform/temp_files.h"
#include "support/cups_sandbox.h"
#include "support/sandbox.h"
#include "support/script_texts.h"

namespace zovk::testing {
namespace {

using Names = std::vector<std::string>;

// Queues: "raw" (no PPD, captured byte for byte; the default) and "office" (the test PPD:
// Letter by default with margins 18/36/18/36 pt, 600 dpi, trays Auto/Tray1/Tray2/Manual).
class CanvasPrinting : public ::testing::Test {
 protected:
  // Each test gets its own cupsd with two queues, and the printer object is built only after both
  // queues exist so that its list holds them; the assertion fixes their order, making index 0
  // "raw" and index 1 "office", which later tests rely on.
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    ZOVK_REQUIRE_TOOLS("pdfinfo", "pdftotext", "pdfimages", "pdftoppm");
    cups_ = std::make_unique<CupsSandbox>();
    cups_->AddCaptureQueue("raw");
    cups_->AddPpdQueue("office");
    cups_->SetDefault("raw");
    printer_ = std::make_unique<CupsPrinter>();
    ASSERT_EQ(printer_->Printers(), (Names{"raw", "office"}));
  }

  // Turns a queue name into its position in Printers() and selects that index.
  void Select(const std::string& name) {
    const auto& names = printer_->Printers();
    printer_->SetPrinterIndex(static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin()));
  }

  // The job's document as cupsd received it (kept in its spool), saved for the PDF tools.
  std::string LastDocument(const std::string& queue, const std::string& save_as) {
    // Only the newest job on the queue is read, and only after it has finished, so the spool file
    // is complete.
    const auto ids = cups_->JobIds(queue);
    if (ids.empty()) throw std::runtime_error("no job on " + queue);
    cups_->WaitForJob(ids.back());
    // The spool name is "d", the job id padded to five digits, then "-001" for the job's first
    // document: job 7 gives "/spool/d00007-001". For a job with several documents only the first
    // is copied.
    char spool_name[32];
    std::snprintf(spool_name, sizeof spool_name, "/spool/d%05d-001", ids.back());
    // The copy goes under the sandbox directory with a ".pdf" name so that the poppler tools can
    // open it.
    const std::string path = cups_->Dir() + "/" + save_as + ".pdf";
    WriteFile(path, ReadFile(cups_->Dir() + spool_name));
    return path;
  }

  // Asks for the newest job's attributes by name. Tests use count() == 0 to check for options the
  // job was not sent, so an attribute the job lacks is expected to be missing from the map.
  std::map<std::string, std::string> LastJobOptions(const std::string& queue) {
    return cups_->JobAttributes(cups_->JobIds(queue).back(), {"job-name", "copies", "PageSize", "InputSlot",
                                                              "orientation-requested", "document-format"});
  }

  std::unique_ptr<CupsSandbox> cups_;
  std::unique_ptr<CupsPrinter> printer_;
};

TEST_F(CanvasPrinting, RawQueueGetsThePdfByteForByteWithTextInPlace) {
  // The title is used both as the PDF's Title and as the job-name.
  printer_->SetTitle("Invoice 17");
  // Zero copies is accepted here and checked below to go out as one copy.
  printer_->SetCopies(0);
  printer_->BeginDoc();
  EXPECT_TRUE(printer_->Printing());
  Canvas& canvas = printer_->GetCanvas();
  CanvasFont font;
  font.name = "DejaVu Sans";
  font.size = 12;
  canvas.SetFont(font);
  // A 12 pt font at 300 dpi is 50 units high, and the logical line height of 59 is more than that.
  // It does not depend on which letters are measured.
  EXPECT_EQ(canvas.TextHeight("MOQqpj\xc3\x91\xc3\x93"), 59) << "the logical line height at 300 dpi";
  EXPECT_EQ(canvas.TextHeight("x"), 59) << "the same for any text";
  // The width of a text is the sum of the widths of its pieces when no shaping crosses the cut.
  EXPECT_EQ(canvas.TextWidth("a") + canvas.TextWidth(" b"), canvas.TextWidth("a b"));
  const int hello_width = canvas.TextWidth("Hello");
  canvas.TextOut(300, 300, "Hello");
  // NewPage ends page 1. The second TextOut draws on page 2 with the same canvas object.
  printer_->NewPage();
  canvas.TextOut(600, 900, "Second");
  printer_->EndDoc();
  EXPECT_FALSE(printer_->Printing());

  // The capture queue holds what its backend received. This is compared with cupsd's spool copy to
  // show that nothing changed the bytes on the way.
  const auto job = cups_->WaitForCapture("raw", cups_->JobIds("raw").back());
  const std::string pdf = cups_->Dir() + "/raw.pdf";
  WriteFile(pdf, job.bytes);
  EXPECT_EQ(job.bytes, ReadFile(LastDocument("raw", "spooled"))) << "the queue got the document unchanged";
  EXPECT_EQ(job.bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
  EXPECT_EQ(PdfInfo(pdf, "Title"), "Invoice 17");
  const auto options = LastJobOptions("raw");
  EXPECT_EQ(options.at("job-name"), "Invoice 17");
  EXPECT_EQ(options.at("copies"), "1") << "copies below 1 go out as 1";
  EXPECT_EQ(options.at("document-format"), "application/pdf");
  // A portrait document sends no orientation option at all.
  EXPECT_EQ(options.count("orientation-requested"), 0u);

  const auto words = PdfWords(pdf);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "Hello");
  EXPECT_EQ(words[0].page, 1);
  // The raw queue's origin is the sheet's corner: 300 units at 300 dpi is 72 pt.
  EXPECT_NEAR(words[0].x_min, 72.0, 0.05) << "300 device units = 1 inch";
  EXPECT_NEAR(words[0].y_min, 72.0, 0.05);
  EXPECT_NEAR(words[0].x_max - words[0].x_min, hello_width * 72.0 / 300, 0.5) << "measured = drawn";
  EXPECT_EQ(words[1].text, "Second");
  EXPECT_EQ(words[1].page, 2);
  // (600, 900) units at 300 dpi is (144, 216) pt.
  EXPECT_NEAR(words[1].x_min, 144.0, 0.05);
  EXPECT_NEAR(words[1].y_min, 216.0, 0.05);
}

// Title, copies, tray and paper are set once, and both documents must go out with all four.
TEST_F(CanvasPrinting, SettingsStayFromOneDocumentToTheNext) {
  Select("office");
  printer_->SetTitle("Kept");
  printer_->SetCopies(3);
  // "Tray 2" is given as the tray's label, and the job carries the PPD keyword "Tray2".
  printer_->SetBinName("Tray 2");
  printer_->SetPaperName("A4");
  for (int i = 0; i < 2; ++i) {
    printer_->BeginDoc();
    printer_->GetCanvas().TextOut(0, 0, "Doc" + std::to_string(i));
    printer_->EndDoc();
    const auto options = LastJobOptions("office");
    EXPECT_EQ(options.at("job-name"), "Kept");
    EXPECT_EQ(options.at("copies"), "3");
    EXPECT_EQ(options.at("PageSize"), "A4");
    EXPECT_EQ(options.at("InputSlot"), "Tray2");
  }
  EXPECT_EQ(cups_->JobIds("office").size(), 2u);
}

// The test PPD with two more papers: "A4Small" labelled "A4" like A4, and "Tabloid" without a label.
std::string PpdWithMorePapers(const std::string& dir) {
  // Edits the copy of the test PPD in memory, then writes it into the given directory.
  std::string text = ReadFile(CupsSandbox::TestPpdPath());
  // Inserts `added` just after the whole line that begins with `line_start`, so each new entry
  // follows the Index4x6 one and keeps the PPD's order. It throws if the test PPD lacks that line.
  const auto after = [&text](const std::string& line_start, const std::string& added) {
    const size_t at = text.find(line_start);
    if (at == std::string::npos) throw std::runtime_error("test PPD has no " + line_start);
    text.insert(text.find('\n', at) + 1, added);
  };
  // A paper needs entries in all three groups (PageSize, ImageableArea, PaperDimension) to be
  // complete. A4Small takes the label "A4", which A4 already has.
  after("*PageSize Index4x6",
        "*PageSize A4Small/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
        "*PageSize Tabloid: \"<</PageSize[792 1224]>>setpagedevice\"\n");
  after("*ImageableArea Index4x6",
        "*ImageableArea A4Small/A4: \"36 36 559 806\"\n"
        "*ImageableArea Tabloid: \"18 36 774 1188\"\n");
  after("*PaperDimension Index4x6",
        "*PaperDimension A4Small/A4: \"595 842\"\n"
        "*PaperDimension Tabloid: \"792 1224\"\n");
  const std::string path = dir + "/papers.ppd";
  WriteFile(path, text);
  return path;
}

TEST_F(CanvasPrinting, PapersInPpdOrderSelectedByLabelOrKeyword) {
  // The new queue is added after the fixture's printer was built, so a new CupsPrinter is made to
  // see it.
  cups_->AddDeviceQueue("papers", cups_->CaptureUri("papers"), PpdWithMorePapers(cups_->Dir()));
  printer_ = std::make_unique<CupsPrinter>();
  Select("papers");
  // "A4" is listed twice, once for A4 and once for A4Small. Tabloid has no label, so its keyword
  // stands in the list.
  EXPECT_EQ(printer_->PaperNames(),
            (Names{"US Letter", "A4", "US Legal", "Index Card 4x6in", "A4", "Tabloid"}))
      << "labels in PPD order, the keyword for an unlabelled choice, no custom size";
  // Portrait printable sizes at 600 dpi follow from the imageable areas.
  const struct {
    // The name handed to SetPaperName. It is a label ("US Legal", "A4") or a keyword ("Letter",
    // "A4Small", "Index4x6", "Tabloid").
    std::string name;
    // The PageSize the job must carry. "A4" picks the A4 keyword, which is the first paper with
    // that label in PPD order.
    std::string keyword;
    std::string sheet;  // pdfinfo's page size
    int width, height;
  } cases[] = {
      {"US Legal", "Legal", "612 x 1008", 4800, 7800},
      {"Letter", "Letter", "612 x 792", 4800, 6000},
      {"A4", "A4", "595 x 842", 4658, 6417},
      {"A4Small", "A4Small", "595 x 842", 4358, 6417},
      {"Index4x6", "Index4x6", "288 x 432", 2250, 3450},
      {"Tabloid", "Tabloid", "792 x 1224", 6300, 9600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    printer_->SetPaperName(c.name);
    EXPECT_EQ(printer_->PageWidth(), c.width);
    EXPECT_EQ(printer_->PageHeight(), c.height);
    printer_->BeginDoc();
    printer_->GetCanvas().TextOut(0, 0, "Corner");
    printer_->EndDoc();
    EXPECT_EQ(LastJobOptions("papers").at("PageSize"), c.keyword);
    const std::string pdf = LastDocument("papers", c.keyword);
    // Only the start of pdfinfo's "Page size" value is compared, the sheet in points.
    EXPECT_EQ(PdfInfo(pdf, "Page size").substr(0, c.sheet.size()), c.sheet);
  }

  // Matching is exact. A label in another case, custom sizes, an empty name and a tray keyword are
  // all refused with the same message.
  for (const std::string bad : {"a4", "Custom", "Custom.612x792", "US letter", "", "Tray1"}) {
    try {
      printer_->SetPaperName(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const PrinterError& e) {
      EXPECT_EQ(std::string(e.what()), "Paper \"" + bad + "\" is not supported");
    }
  }
  // 6300 is Tabloid's width, the last paper set in the loop above.
  EXPECT_EQ(printer_->PageWidth(), 6300) << "a refused name keeps the paper";
}

TEST_F(CanvasPrinting, DefaultPaperAndMarginsOfEachQueue) {
  // office: the PPD's Letter, printable area from (18, 36); raw: a whole sheet.
  Select("office");
  // Letter less margins of 18 pt each side and 36 pt top and bottom is 576 x 720 pt, which is 4800
  // x 6000 units at 600 dpi.
  EXPECT_EQ(printer_->PageWidth(), 4800);
  EXPECT_EQ(printer_->PageHeight(), 6000);
  printer_->BeginDoc();
  printer_->GetCanvas().TextOut(0, 0, "Origin");
  printer_->GetCanvas().TextOut(600, 1200, "Inch");
  printer_->EndDoc();
  EXPECT_EQ(LastJobOptions("office").at("PageSize"), "Letter") << "the paper laid out is the paper asked for";
  auto words = PdfWords(LastDocument("office", "office"));
  ASSERT_EQ(words.size(), 2u);
  // Unit (0, 0) lands on the corner of the printable area, 18 pt from the left edge and 36 pt from
  // the top.
  EXPECT_NEAR(words[0].x_min, 18.0, 0.05);
  EXPECT_NEAR(words[0].y_min, 36.0, 0.05);
  EXPECT_NEAR(words[1].x_min, 18.0 + 72.0, 0.05) << "600 units at 600 dpi";
  EXPECT_NEAR(words[1].y_min, 36.0 + 144.0, 0.05);

  // The user's saved paper for a queue is its default, as lpr would print on it.
  for (const auto& [saved, height] : std::vector<std::pair<std::string, int>>{
           {"PageSize=A4", 6417}, {"media=iso_a4_210x297mm", 6417}, {"media=Legal,Tray2", 7800}}) {
    SCOPED_TRACE(saved);
    CupsSandbox::ToolOrThrow({"lpoptions", "-p", "office", "-o", saved});
    // A new printer object is needed because a queue's saved defaults are read by an object built
    // after they were set.
    CupsPrinter fresh;
    // Index 1 is "office" by the queue order that SetUp asserts.
    fresh.SetPrinterIndex(1);
    ASSERT_EQ(fresh.PrinterName(), "office");
    EXPECT_EQ(fresh.PageHeight(), height);
    fresh.BeginDoc();
    fresh.EndDoc();
    EXPECT_EQ(LastJobOptions("office").at("PageSize"), saved == "media=Legal,Tray2" ? "Legal" : "A4");
    // Removes the option named before '=' ("PageSize" or "media"), so the next saved value starts
    // from the PPD's own default.
    CupsSandbox::ToolOrThrow({"lpoptions", "-p", "office", "-r", saved.substr(0, saved.find('='))});
  }

  Select("raw");
  // A queue without a PPD offers no papers, and naming any paper fails.
  EXPECT_TRUE(printer_->PaperNames().empty());
  EXPECT_THROW(printer_->SetPaperName("Letter"), PrinterError);
  printer_->BeginDoc();
  printer_->GetCanvas().TextOut(0, 0, "Origin");
  printer_->EndDoc();
  const std::string raw = LastDocument("raw", "raw");
  const std::string sheet = PdfInfo(raw, "Page size");
  EXPECT_TRUE(sheet.starts_with("612 x 792"))
      << "the scheduler names no media-default for a raw queue: Letter, " << sheet;
  // With no PPD, no PageSize option is sent, and the origin is the sheet's corner with no margins.
  EXPECT_EQ(LastJobOptions("raw").count("PageSize"), 0u) << "a queue without PPD gets no PageSize";
  words = PdfWords(raw);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_NEAR(words[0].x_min, 0.0, 0.05);
  EXPECT_NEAR(words[0].y_min, 0.0, 0.05);
}

TEST_F(CanvasPrinting, LandscapeIsTheSheetOnItsSideWithTheMarginsTurned) {
  Select("office");
  printer_->SetOrientation(Orientation::kLandscape);
  EXPECT_EQ(printer_->GetOrientation(), Orientation::kLandscape);
  // Width and height swap: 6000 x 4800 units.
  EXPECT_EQ(printer_->PageWidth(), 6000);
  EXPECT_EQ(printer_->PageHeight(), 4800);
  printer_->BeginDoc();
  printer_->GetCanvas().TextOut(0, 0, "Origin");
  printer_->EndDoc();
  const std::string pdf = LastDocument("office", "landscape");
  // The PDF page is the Letter sheet turned, 792 x 612 pt.
  EXPECT_TRUE(PdfInfo(pdf, "Page size").starts_with("792 x 612")) << PdfInfo(pdf, "Page size");
  const auto words = PdfWords(pdf);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_NEAR(words[0].x_min, 36.0, 0.05) << "the bottom margin comes to the left";
  EXPECT_NEAR(words[0].y_min, 18.0, 0.05) << "the left margin comes to the top";
  const auto options = LastJobOptions("office");
  EXPECT_EQ(options.count("orientation-requested"), 0u) << "the page itself is turned; no option for it";
  EXPECT_EQ(options.at("PageSize"), "Letter");
}

// A tray is matched by its PPD keyword or label, case-sensitive. An unknown or empty name raises
// no error; the job simply carries no InputSlot.
TEST_F(CanvasPrinting, TrayByKeywordOrLabelAndNoneForAnUnknownOne) {
  Select("office");
  const struct {
    std::string bin;
    std::string sent;  // empty: no InputSlot
  } cases[] = {
      {"Tray 2", "Tray2"}, {"Manual", "Manual"}, {"Tray1", "Tray1"}, {"Tray 9", ""}, {"tray 2", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bin);
    // Each case prints an empty document, which is still enough to create a job whose options can
    // be read.
    printer_->SetBinName(c.bin);
    printer_->BeginDoc();
    printer_->EndDoc();
    const auto options = LastJobOptions("office");
    if (c.sent.empty()) {
      EXPECT_EQ(options.count("InputSlot"), 0u);
    } else {
      EXPECT_EQ(options.at("InputSlot"), c.sent);
    }
  }
}

TEST_F(CanvasPrinting, AbortLeavesNoJobAndTheNextDocumentPrints) {
  Select("office");
  printer_->SetTitle("Dropped");
  printer_->BeginDoc();
  printer_->GetCanvas().TextOut(10, 10, "never printed");
  // Abort comes after a NewPage, with a page already ended, and still no job reaches cupsd.
  printer_->NewPage();
  printer_->Abort();
  EXPECT_FALSE(printer_->Printing());
  // After Abort there is no document, so the canvas cannot be had.
  EXPECT_THROW(printer_->GetCanvas(), PrinterError);
  EXPECT_TRUE(cups_->JobIds("office").empty());
  printer_->Abort();  // nothing in progress: nothing happens

  printer_->SetTitle("Kept");
  printer_->BeginDoc();
  // The printer works again after an abort, and the only job is the new one with the new title.
  printer_->EndDoc();
  ASSERT_EQ(cups_->JobIds("office").size(), 1u);
  EXPECT_EQ(LastJobOptions("office").at("job-name"), "Kept");
}

// Cairo keeps something of every page of a PDF until the PDF ends: a long document goes out as
// PDFs of a bounded number of pages, in order, as the documents of one job.
TEST_F(CanvasPrinting, ALongDocumentGoesOutAsSeveralPdfsOfOneJob) {
  // The PNG made here is black, 40 x 20 pixels.
  LazyPictureLoader loader;
  const std::string png_path = cups_->Dir() + "/black.png";
  MakeImage(png_path, 40, 20, "png");
  const auto picture = loader.LoadPicture(png_path, {});
  // One case: how many pages are drawn, whether NewPage follows the last page, and the expected
  // page count of each PDF in order.
  struct Case {
    int pages;
    bool new_page_after_the_last;  // a page begun and never drawn on is no page
    std::vector<int> pdf_pages;
  };
  // With three pages a PDF, 7 pages give 3 + 3 + 1. Six pages give 3 + 3 whether or not a NewPage
  // follows, so a trailing empty page makes no empty fourth PDF.
  for (const Case& c : {Case{7, false, {3, 3, 1}}, Case{6, false, {3, 3}}, Case{6, true, {3, 3}},
                        Case{3, true, {3}}, Case{2, false, {2}}}) {
    SCOPED_TRACE(std::to_string(c.pages) + (c.new_page_after_the_last ? " pages and a new one" : " pages"));
    // Rebuilt for each case with a limit of 3 pages a PDF. The new object prints to the default
    // queue, "raw".
    printer_ = std::make_unique<CupsPrinter>(CupsPrinter::TempJobFilePath, 3);
    printer_->SetTitle("Long");
    printer_->BeginDoc();
    Canvas& canvas = printer_->GetCanvas();
    for (int page = 1; page <= c.pages; ++page) {
      ASSERT_EQ(&printer_->GetCanvas(), &canvas) << "the canvas stays the same object";
      canvas.TextOut(300, 300, "Page" + std::to_string(page));
      // The picture is drawn on page 3, the last page of the first PDF, so only the first PDF may
      // hold an image.
      if (page == 3) canvas.StretchDraw(300, 600, 900, 900, *picture);  // the last page of a PDF
      if (page < c.pages || c.new_page_after_the_last) printer_->NewPage();
    }
    printer_->EndDoc();

    const int id = cups_->JobIds("raw").back();
    const std::string bytes = cups_->WaitForCapture("raw", id).bytes;
    // cupsd must count one document in the job for each PDF.
    EXPECT_EQ(cups_->JobAttributes(id, {"number-of-documents"}).at("number-of-documents"),
              std::to_string(c.pdf_pages.size()));
    std::vector<std::string> pdfs;
    // The captured bytes are the PDFs one after another. Each one is cut off after its "%%EOF\n"
    // (6 bytes), and if any bytes are left without one the assertion fails.
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t end = bytes.find("%%EOF\n", at);
      ASSERT_NE(end, std::string::npos) << "the queue got whole PDFs only";
      pdfs.push_back(bytes.substr(at, end + 6 - at));
      at = end + 6;
    }
    ASSERT_EQ(pdfs.size(), c.pdf_pages.size());
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
      char spool_name[48];
      // Document i + 1 of the job is spooled as "d<id>-<i+1, three digits>", and each must equal
      // the matching PDF.
      std::snprintf(spool_name, sizeof spool_name, "/spool/d%05d-%03zu", id, i + 1);
      EXPECT_EQ(ReadFile(cups_->Dir() + spool_name), pdfs[i]) << "document " << i + 1 << " as it was sent";
      const std::string pdf = cups_->Dir() + "/part" + std::to_string(i) + ".pdf";
      WriteFile(pdf, pdfs[i]);
      EXPECT_EQ(PdfInfo(pdf, "Pages"), std::to_string(c.pdf_pages[i]));
      EXPECT_EQ(PdfInfo(pdf, "Title"), "Long");
      // One image in the first PDF when page 3 was drawn, and none in any later PDF.
      EXPECT_EQ(PdfImages(pdf).size(), i == 0 && c.pages >= 3 ? 1u : 0u);
      for (const Word& word : PdfWords(pdf)) texts.push_back(word.text);
    }
    std::vector<std::string> expected;
    for (int page = 1; page <= c.pages; ++page) expected.push_back("Page" + std::to_string(page));
    // The pages' words, read across all the PDFs in order, must be Page1..PageN with none lost or
    // repeated.
    EXPECT_EQ(texts, expected);
  }

  // A queue with a driver prints them as one stream, every page once.
  Select("office");
  printer_->BeginDoc();
  for (int page = 1; page <= 7; ++page) {
    printer_->GetCanvas().TextOut(300, 300, "Page" + std::to_string(page));
    if (page < 7) printer_->NewPage();
  }
  printer_->EndDoc();
  const std::string stream = cups_->WaitForCapture("office", cups_->JobIds("office").back()).bytes;
  std::size_t pages = 0;
  // Counts "%%Page:" comments in the filtered stream that the office queue captured: seven pages,
  // not seven pages split into three outputs.
  for (std::size_t at = stream.find("%%Page:"); at != std::string::npos;
       at = stream.find("%%Page:", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 7u);
}

TEST_F(CanvasPrinting, DocumentsAreDrawnIntoJobFilesThatGoOnceDoneWith) {
  const std::string dir = cups_->Dir() + "/jobfiles";
  std::filesystem::create_directory(dir);
  std::vector<std::string> asked;
  // The callback is given a file name and returns the path the document is drawn into. Each name
  // asked for is recorded.
  printer_ = std::make_unique<CupsPrinter>([&](const std::string& name) {
    asked.push_back(name);
    return dir + "/" + name;
  });
  // Counts the entries in the job-file directory.
  const auto files = [&] { return std::distance(std::filesystem::directory_iterator(dir), {}); };

  // Pages are written out as they end; CUPS sees nothing before the document ends.
  printer_->BeginDoc();
  // BeginDoc asks for exactly one name and creates the file at once.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].starts_with("zovk4-doc-") && asked[0].ends_with(".pdf")) << asked[0];
  const std::string path = dir + "/" + asked[0];
  struct stat st {};
  // lstat rather than stat, so a link would not pass as a regular file. The mode must be exactly
  // 0600.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::vector<std::uintmax_t> sizes;
  for (int page = 0; page < 3; ++page) {
    // Forty lines of text a page, so every finished page adds bytes to the file.
    for (int i = 0; i < 40; ++i) printer_->GetCanvas().TextOut(0, i * 60, "Page " + std::to_string(page));
    printer_->NewPage();
    sizes.push_back(std::filesystem::file_size(path));
  }
  // The file grows with each NewPage, so pages are written out as they end, while no job exists
  // until EndDoc.
  EXPECT_LT(sizes[0], sizes[1]);
  EXPECT_LT(sizes[1], sizes[2]);
  EXPECT_TRUE(cups_->JobIds("raw").empty());
  printer_->Abort();
  // Abort removes the job file as well as dropping the document.
  EXPECT_EQ(files(), 0) << "an aborted document leaves no file";
  EXPECT_TRUE(cups_->JobIds("raw").empty());

  printer_->SetTitle("Kept");
  printer_->BeginDoc();
  ASSERT_EQ(asked.size(), 2u);
  // Each document asks for a name of its own.
  EXPECT_NE(asked[1], asked[0]);
  printer_->GetCanvas().TextOut(0, 0, "Sent");
  printer_->EndDoc();
  // After EndDoc sends the document, its file is gone and cupsd's spool holds what was drawn.
  EXPECT_EQ(files(), 0) << "removed once CUPS has it";
  const auto words = PdfWords(LastDocument("raw", "kept"));
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].text, "Sent");

  // A refused document goes too.
  CupsSandbox::ToolOrThrow({"cupsreject", "raw"});
  printer_->BeginDoc();
  EXPECT_THROW(printer_->EndDoc(), PrinterError);
  EXPECT_EQ(files(), 0);
  CupsSandbox::ToolOrThrow({"cupsaccept", "raw"});

  // The file is always a new one: a name taken, even by a link, is not written through.
  const std::string victim = cups_->Dir() + "/victim.txt";
  WriteFile(victim, "mine");
  std::filesystem::create_symlink(victim, dir + "/taken.pdf");
  // Every document is sent to the same path, where a link to another file already stands.
  printer_ = std::make_unique<CupsPrinter>([&](const std::string&) { return dir + "/taken.pdf"; });
  // BeginDoc fails instead of opening through the link. The linked file keeps its text, the link
  // is left as it was, and no document is begun.
  EXPECT_THROW(printer_->BeginDoc(), FileError);
  EXPECT_FALSE(printer_->Printing());
  EXPECT_EQ(ReadFile(victim), "mine");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/taken.pdf"));
}

TEST_F(CanvasPrinting, DocumentCallsOutOfOrderRaise) {
  // With no document begun, GetCanvas, NewPage and EndDoc all throw PrinterError.
  EXPECT_THROW(printer_->GetCanvas(), PrinterError);
  EXPECT_THROW(printer_->NewPage(), PrinterError);
  EXPECT_THROW(printer_->EndDoc(), PrinterError);
  printer_->BeginDoc();
  // A second BeginDoc throws, but the first document goes on, and its EndDoc makes the only job.
  EXPECT_THROW(printer_->BeginDoc(), PrinterError);
  printer_->EndDoc();
  EXPECT_EQ(cups_->JobIds("raw").size(), 1u);
}

TEST_F(CanvasPrinting, QueueRefusingJobsRaisesCupsErrorAndKeepsNoJob) {
  // The queue refuses jobs with a reason given, so the job is refused when EndDoc creates it.
  CupsSandbox::ToolOrThrow({"cupsreject", "-r", "closed for the test", "raw"});
  printer_->BeginDoc();
  printer_->GetCanvas().TextOut(0, 0, "refused");
  try {
    printer_->EndDoc();
    ADD_FAILURE() << "no error";
  } catch (const PrinterError& e) {
    // The message names the queue and then cupsd's own reason. Only "not accepting jobs" is
    // checked, not the text passed to cupsreject.
    EXPECT_TRUE(std::string(e.what()).starts_with("Unable to create the print job on printer \"raw\": "))
        << e.what();
    EXPECT_NE(std::string(e.what()).find("not accepting jobs"), std::string::npos) << e.what();
  }
  // Nothing is left in progress, and no job exists on the queue.
  EXPECT_FALSE(printer_->Printing());
  EXPECT_TRUE(cups_->JobIds("raw").empty());
}

// A Picture that no loader made, with sizes but no image. StretchDraw refuses it with
// PrinterError.
class ForeignPicture : public Picture {
 public:
  int Width() const override { return 4; }
  int Height() const override { return 4; }
};

TEST_F(CanvasPrinting, PicturesStretchedIntoTheirRectangle) {
  // Raw queue: 300 dpi, the sheet's corner is the origin. A black 40 x 20 PNG into 600 x 300
  // units at (300, 600): 2 x 1 inches at (1, 2) inches, 20 pixels an inch.
  LazyPictureLoader loader;
  const std::string png_path = cups_->Dir() + "/black.png";
  MakeImage(png_path, 40, 20, "png");
  const auto picture = loader.LoadPicture(png_path, {});
  printer_->BeginDoc();
  // 600 x 300 units at 300 dpi is 2 x 1 inches, so 40 x 20 pixels come to 20 pixels an inch each
  // way.
  printer_->GetCanvas().StretchDraw(300, 600, 900, 900, *picture);
  // Left equals right, a rectangle with no width, so this call must add no image.
  printer_->GetCanvas().StretchDraw(100, 100, 100, 400, *picture);  // empty: nothing drawn
  EXPECT_THROW(printer_->GetCanvas().StretchDraw(0, 0, 10, 10, ForeignPicture()), PrinterError);
  printer_->EndDoc();
  const std::string pdf = LastDocument("raw", "picture");
  const auto images = PdfImages(pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 40);
  EXPECT_EQ(images[0].height, 20);
  EXPECT_EQ(images[0].x_ppi, 20);
  EXPECT_EQ(images[0].y_ppi, 20);
  // Rendered at 72 dpi, one pixel is one point: units 300..900 and 600..900 land at 72..216 and
  // 144..216.
  const DarkBox box = RenderedDarkBox(pdf, 1, 72);  // one pixel a point
  EXPECT_NEAR(box.left, 72, 1);
  EXPECT_NEAR(box.top, 144, 1);
  EXPECT_NEAR(box.right, 216, 1);
  EXPECT_NEAR(box.bottom, 216, 1);
}

// Each row of these pictures has a colour (and a transparency) of its own.
struct RowColour {
  // Colour as 0xRRGGBB.
  std::uint32_t rgb;
  // 0..255. It is 255 for an opaque picture.
  std::uint32_t alpha;
};

// Each channel is a different linear function of the row taken modulo 256, so neighbouring rows
// differ. Row 1 gives (53, 141, 97) with alpha 64 + 29 = 93. Alpha ranges over 64..255, so no row
// is fully transparent.
RowColour ColourOfRow(int row, bool alpha) {
  const auto r = static_cast<std::uint32_t>(row);
  return {(((r * 53) % 256) << 16) | (((r * 101 + 40) % 256) << 8) | ((r * 7 + 90) % 256),
          alpha ? 64 + (r * 29) % 192 : 255};
}

void MakeRowsImage(const std::string& path, int width, int height, bool alpha, const char* type) {
  // Eight bits a channel, with a fourth channel only when alpha is asked for.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    const RowColour c = ColourOfRow(y, alpha);
    // Rows are reached by rowstride, which can be more than width times channels. The offset is
    // computed in ptrdiff_t because y times the rowstride of a 32767-pixel-wide image overflows
    // int past about 16000 rows.
    guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * gdk_pixbuf_get_rowstride(pixbuf);
    for (int x = 0; x < width; ++x, p += channels) {
      p[0] = static_cast<guchar>(c.rgb >> 16);
      p[1] = static_cast<guchar>(c.rgb >> 8);
      p[2] = static_cast<guchar>(c.rgb);
      if (alpha) p[3] = static_cast<guchar>(c.alpha);
    }
  }
  GError* error = nullptr;
  const bool png = std::string_view(type) == "png";
  // PNG is saved at compression level 1. For other types the option list ends at once, and the
  // trailing "1" is not read.
  if (!gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, png ? "compression" : nullptr, "1", nullptr)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  g_object_unref(pixbuf);
}

// What white paper shows through the colour.
std::uint32_t OverWhite(RowColour c) {
  // Blends each channel over white, rounding to nearest. Row 0's red is 0 with alpha 64: (0 + 255
  // * 191 + 127) / 255 = 191.
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const std::uint32_t v = (c.rgb >> shift) & 0xff;
    out |= ((v * c.alpha + 255 * (255 - c.alpha) + 127) / 255) << shift;
  }
  return out;
}

TEST_F(CanvasPrinting, LargePicturesAreDrawnInBandsThatMeetExactly) {
  // The widest picture taken, a little over two bands high, into a rectangle of one unit a row
  // (raw queue: 300 dpi, the sheet's corner is the origin).
  constexpr int kWidth = 32767;
  // The rows that fit in one band: kPictureBandBytes divided by the ARGB32 stride for 32767
  // pixels, which is 131068 bytes.
  const int band_rows =
      static_cast<int>(kPictureBandBytes /
                       static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, kWidth)));
  // Two full bands and one third of a band, so the picture is drawn as three images, the last one
  // shorter.
  const int height = 2 * band_rows + band_rows / 3;
  constexpr int kLeft = 150, kTop = 300, kRight = 2400;
  // One unit a row, so the rectangle is exactly as high as the picture and each band is drawn at
  // 300 pixels an inch.
  const int bottom = kTop + height;
  const std::string path = cups_->Dir() + "/rows.png";
  LazyPictureLoader loader;
  // libpng's rows, opaque or with transparency; gdk-pixbuf's for the other formats.
  const struct {
    const char* type;
    bool alpha;
  } cases[] = {{"png", false}, {"png", true}, {"bmp", false}};
  for (const auto& [type, alpha] : cases) {
    SCOPED_TRACE(std::string(type) + (alpha ? " with transparency" : " opaque"));
    MakeRowsImage(path, kWidth, height, alpha, type);
    const auto picture = loader.LoadPicture(path, {});
    ASSERT_EQ(picture->Height(), height);
    printer_->BeginDoc();
    printer_->GetCanvas().StretchDraw(kLeft, kTop, kRight, bottom, *picture);
    printer_->EndDoc();
    const std::string pdf = LastDocument("raw", std::string("rows-") + type + (alpha ? "-alpha" : ""));
    const auto images = PdfImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    // Every band is band_rows high except the last, which takes what is left: height - 2 *
    // band_rows = band_rows / 3.
    const int band_heights[] = {band_rows, band_rows, height - 2 * band_rows};
    for (size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(images[i].width, kWidth);
      EXPECT_EQ(images[i].height, band_heights[i]);
      EXPECT_EQ(images[i].y_ppi, 300) << "one unit a row";
    }
    // Every row in its own colour, on white paper, the first and last rows of each band included.
    const RenderedPage page = RenderPage(pdf, 1, 300);
    // Three columns: the left edge, the middle and the last column inside the rectangle. The rows
    // just above and just below the picture must be white paper.
    for (const int x : {kLeft, (kLeft + kRight) / 2, kRight - 1}) {
      EXPECT_EQ(page.Pixel(x, kTop - 1), 0xffffffu);
      EXPECT_EQ(page.Pixel(x, bottom), 0xffffffu);
      int wrong = 0;
      // Checks every row of the picture, including the rows where one band meets the next, and
      // stops a column after five wrong rows.
      for (int row = 0; row < height && wrong < 5; ++row) {
        const std::uint32_t expected = OverWhite(ColourOfRow(row, alpha));
        const std::uint32_t seen = page.Pixel(x, kTop + row);
        // A tolerance of 2 per channel allows for rounding in the blend and the rendering.
        if (!Near(seen, expected, 2)) {
          ++wrong;
          ADD_FAILURE() << "x " << x << ", row " << row << ": " << std::hex << seen << " instead of "
                        << expected;
        }
      }
    }
  }

  // At resolutions where the bands' edges fall inside pixels, one colour shows no line between them.
  MakeImage(path, kWidth, height, "png", 0x808080);
  const auto grey = loader.LoadPicture(path, {});
  printer_->BeginDoc();
  printer_->GetCanvas().StretchDraw(kLeft, kTop, kRight, bottom, *grey);
  printer_->EndDoc();
  const std::string pdf = LastDocument("raw", "grey");
  // At these resolutions the band edges, which fall on whole units at 300 dpi, land partway
  // through a pixel.
  for (const int dpi : {72, 97, 150, 203, 600}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const RenderedPage page = RenderPage(pdf, 1, dpi);
    // The middle column scaled to the rendering: 1275 units at 72 dpi is pixel 306.
    const int x = (kLeft + kRight) / 2 * dpi / 300;
    int lines = 0;
    // The first and last pixel rows of the rectangle are skipped, since they may blend with the
    // white paper.
    for (int y = kTop * dpi / 300 + 1; y < bottom * dpi / 300 - 1; ++y) {
      if (!Near(page.Pixel(x, y), 0x808080, 1)) {
        ++lines;
        ADD_FAILURE() << "pixel row " << y << ": " << std::hex << page.Pixel(x, y);
      }
    }
    EXPECT_EQ(lines, 0);
  }
}

TEST_F(CanvasPrinting, JpegIsEmbeddedUnchanged) {
  LazyPictureLoader loader;
  const std::string jpeg_path = cups_->Dir() + "/photo.jpg";
  // MakeImage returns the bytes it wrote, and those bytes are searched for in the PDF.
  const std::string jpeg = MakeImage(jpeg_path, 64, 48, "jpeg", 0x3080c0);
  const auto picture = loader.LoadPicture(jpeg_path, {});
  printer_->BeginDoc();
  printer_->GetCanvas().StretchDraw(0, 0, 640, 480, *picture);
  printer_->NewPage();
  // The same picture is drawn on page 2 at half size. pdfimages lists one image a page, but the
  // JPEG data must occur only once.
  printer_->GetCanvas().StretchDraw(0, 0, 320, 240, *picture);  // the same picture again
  printer_->EndDoc();
  const std::string pdf_path = LastDocument("raw", "jpeg");
  const std::string pdf = ReadFile(pdf_path);
  EXPECT_NE(pdf.find(jpeg), std::string::npos) << "the file's bytes stand in the PDF as they are";
  const auto images = PdfImages(pdf_path);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].encoding, "jpeg");
  EXPECT_EQ(images[0].width, 64);
  // A second search, starting one byte after the first match, must find nothing.
  EXPECT_EQ(pdf.find(jpeg, pdf.find(jpeg) + 1), std::string::npos) << "in once, not once a page";
}

TEST_F(CanvasPrinting, AJpegIsEmbeddedWithoutBeingDecoded) {
  // A 64 x 48 JPEG whose frame header claims 16000 x 16000: decoding it would take gigabytes.
  // Only its header is read, and the PDF holds the file as it is, at the size it claims.
  LazyPictureLoader loader;
  const std::string made = MakeImage(cups_->Dir() + "/small.jpg", 64, 48, "jpeg", 0x3080c0);
  std::string jpeg = made;
  // Finds the SOF0 marker of the JPEG that was made.
  const size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // Skips the marker (2 bytes), the length (2) and the precision (1) to reach the height and
  // width, two bytes each, and sets both to 16000.
  jpeg.replace(frame + 5, 4, std::string("\x3E\x80\x3E\x80", 4));
  const std::string path = cups_->Dir() + "/huge.jpg";
  WriteFile(path, jpeg);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the peak resident size in KiB. Decoding 16000 x 16000 pixels at 4 bytes each
  // would need 1,024,000,000 bytes, far over the 100 MiB allowed.
  const long rss_before = usage.ru_maxrss;
  {
    // The inner scope lets the picture go before the peak is measured again.
    const auto picture = loader.LoadPicture(path, {});
    EXPECT_EQ(picture->Width(), 16000);
    EXPECT_EQ(picture->Height(), 16000);
    printer_->BeginDoc();
    printer_->GetCanvas().StretchDraw(0, 0, 2000, 2000, *picture);
    printer_->EndDoc();
  }
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss - rss_before, 100 * 1024) << "KiB more at the peak, the picture let go of";
  const std::string pdf_path = LastDocument("raw", "huge");
  EXPECT_NE(ReadFile(pdf_path).find(jpeg), std::string::npos);
  const auto images = PdfImages(pdf_path);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].encoding, "jpeg");
  EXPECT_EQ(images[0].width, 16000);
  EXPECT_EQ(images[0].height, 16000);

  // A real one looks as it did: its colour fills the rectangle (2 x 1.5 inches at one inch).
  const auto photo = loader.LoadPicture(cups_->Dir() + "/small.jpg", {});
  printer_->BeginDoc();
  printer_->GetCanvas().StretchDraw(300, 300, 900, 750, *photo);
  printer_->EndDoc();
  const DarkBox box = RenderedDarkBox(LastDocument("raw", "photo"), 1, 72);
  EXPECT_NEAR(box.left, 72, 1);
  EXPECT_NEAR(box.top, 72, 1);
  EXPECT_NEAR(box.right, 216, 1);
  EXPECT_NEAR(box.bottom, 180, 1);
}

// A CMYK JPEG (Adobe's inverted coding) of one flat colour, which a PDF cannot embed as it is:
// every coefficient 0, so every sample is 128, with Huffman tables of a single one-bit code.
std::string CmykJpeg(int width, int height) {
  // Writes a 16-bit value big-endian, as JPEG stores it.
  const auto u16 = [](int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; };
  const auto segment = [&u16](char marker, const std::string& body) {
    // A segment is the marker, a length that counts the two length bytes themselves, and the body.
    return std::string{'\xFF', marker} + u16(static_cast<int>(body.size()) + 2) + body;
  };
  std::string frame_components, scan_components;
  for (char c = 1; c <= 4; ++c) {
    // Each of the four components has id c, 1 x 1 sampling and quantisation table 0. In the scan,
    // each uses Huffman tables 0 for DC and AC.
    frame_components += std::string{c, '\x11', '\0'};
    scan_components += std::string{c, '\0'};
  }
  const std::string one_code = '\x01' + std::string(16, '\0');  // one code of 1 bit, for symbol 0
  // One 8 x 8 block for each component in every unit, so 40 x 24 pixels make 5 * 3 = 15 units,
  // which is 15 bytes of scan data.
  const auto mcus = static_cast<size_t>(((width + 7) / 8) * ((height + 7) / 8));
  return std::string("\xFF\xD8", 2) + segment('\xEE', std::string("Adobe\0\x64\0\0\0\0\0", 12)) +
         segment('\xDB', '\0' + std::string(64, '\x01')) +
         segment('\xC0', '\x08' + u16(height) + u16(width) + '\x04' + frame_components) +
         segment('\xC4', '\x00' + one_code) +  // DC: a difference of 0
         segment('\xC4', '\x10' + one_code) +  // AC: end of block
         segment('\xDA', '\x04' + scan_components + std::string("\0\x3F\0", 3)) +
         std::string(mcus, '\0') +  // four blocks of "0" (DC) "0" (end of block) a unit: a byte
         std::string("\xFF\xD9", 2);
}

// The JPEG data of a picture's only surface, as Cairo holds it.
std::string_view JpegDataOf(const Picture& picture) {
  // The cast assumes the picture came from the loader. A picture drawn in more than one band gives
  // an empty view.
  const auto& bands = static_cast<const PixbufPicture&>(picture).Bands();
  if (bands.size() != 1) return {};
  const unsigned char* data = nullptr;
  unsigned long length = 0;
  // Cairo leaves data null and length 0 when the surface carries no JPEG data, so a decoded
  // picture gives a view whose data() is nullptr.
  cairo_surface_get_mime_data(bands.front().get(), CAIRO_MIME_TYPE_JPEG, &data, &length);
  return {reinterpret_cast<const char*>(data), length};
}

TEST_F(CanvasPrinting, AJpegGivenWithItsBytesCarriesThemAndOtherPicturesAreDecoded) {
  // The bytes in a buffer of their own, as a downloaded job holds them: the picture points at
  // them, and the PDF embeds them byte for byte (2 x 1.5 inches at one inch, 300 dpi).
  LazyPictureLoader loader;
  const std::string path = cups_->Dir() + "/photo.jpg";
  const std::string held = MakeImage(path, 64, 48, "jpeg", 0x3080c0);
  // The bytes are passed as the second argument, and `held` outlives the picture.
  const auto photo = loader.LoadPicture(path, held);
  EXPECT_EQ(JpegDataOf(*photo).data(), held.data()) << "the caller's bytes, not a copy";
  EXPECT_EQ(JpegDataOf(*photo).size(), held.size());
  printer_->BeginDoc();
  printer_->GetCanvas().StretchDraw(300, 300, 900, 750, *photo);
  printer_->EndDoc();
  std::string pdf = LastDocument("raw", "held");
  EXPECT_NE(ReadFile(pdf).find(held), std::string::npos);
  auto images = PdfImages(pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].encoding, "jpeg");
  EXPECT_EQ(images[0].width, 64);
  RenderedPage page = RenderPage(pdf, 1, 72);
  // At 72 dpi the rectangle is 72..216 by 72..180. Pixel (144, 126) is its middle; pixels 60 and
  // 190 lie outside it on white paper.
  EXPECT_TRUE(Near(page.Pixel(144, 126), 0x3080c0, 8)) << std::hex << page.Pixel(144, 126);
  EXPECT_EQ(page.Pixel(60, 126), 0xffffffu);
  EXPECT_EQ(page.Pixel(144, 190), 0xffffffu);

  // A JPEG that must be decoded and a PNG go on from their files, given bytes or not.
  const struct {
    const char* name;
    std::string bytes;
  } decoded[] = {
      {"cmyk.jpg", CmykJpeg(40, 24)},
      {"grey.png", MakeImage(cups_->Dir() + "/made.png", 40, 24, "png", 0x404040)},
  };
  for (const auto& c : decoded) {
    SCOPED_TRACE(c.name);
    const std::string file = cups_->Dir() + "/" + c.name;
    WriteFile(file, c.bytes);
    // The picture is loaded from a copy of the bytes that lives until the end of the iteration,
    // after the picture has been printed.
    const std::string bytes = c.bytes;
    const auto picture = loader.LoadPicture(file, bytes);
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->Height(), 24);
    // A decoded picture carries no JPEG data for Cairo to embed.
    EXPECT_EQ(JpegDataOf(*picture).data(), nullptr);
    printer_->BeginDoc();
    // 400 x 240 units at 300 dpi covers 72..168 by 72..129.6 pt. Pixel (120, 100) lies inside;
    // pixel 60 lies left of it.
    printer_->GetCanvas().StretchDraw(300, 300, 700, 540, *picture);
    printer_->EndDoc();
    pdf = LastDocument("raw", c.name);
    images = PdfImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NE(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 40);
    EXPECT_EQ(images[0].height, 24);
    page = RenderPage(pdf, 1, 72);
    EXPECT_TRUE(Near(page.Pixel(120, 100), 0x404040, 2)) << std::hex << page.Pixel(120, 100);
    EXPECT_EQ(page.Pixel(60, 100), 0xffffffu);
  }
}

TEST_F(CanvasPrinting, TextKeepsItsSizeInPointsAtAnyResolution) {
  // The same words at 600 x 600 dpi ("office") and 1200 x 600 dpi: placed by device units of
  // each direction, and as wide in points either way.
  std::string ppd = ReadFile(CupsSandbox::TestPpdPath());
  // The copy of the test PPD differs only in its resolution, 1200 dpi across and 600 dpi down.
  ppd = std::regex_replace(ppd, std::regex(R"(\*DefaultResolution: 600dpi)"),
                           "*DefaultResolution: 1200x600dpi");
  WriteFile(cups_->Dir() + "/wide.ppd", ppd);
  // Added after the fixture's printer was made, so a new printer object is built to list it.
  cups_->AddDeviceQueue("wide", cups_->CaptureUri("wide"), cups_->Dir() + "/wide.ppd");
  printer_ = std::make_unique<CupsPrinter>();
  std::map<std::string, Word> drawn;
  for (const std::string queue : {"office", "wide"}) {
    SCOPED_TRACE(queue);
    Select(queue);
    printer_->BeginDoc();
    Canvas& canvas = printer_->GetCanvas();
    CanvasFont font;
    font.name = "DejaVu Sans";
    font.size = 20;
    canvas.SetFont(font);
    const int width = canvas.TextWidth("Measured");
    // One inch right and half an inch down from the printable corner, in each queue's own units:
    // (600, 300) on "office" and (1200, 300) on "wide".
    canvas.TextOut(printer_->XDPI(), printer_->YDPI() / 2, "Measured");
    printer_->EndDoc();
    const auto words = PdfWords(LastDocument(queue, queue));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].x_min, 18.0 + 72.0, 0.05);
    EXPECT_NEAR(words[0].y_min, 36.0 + 36.0, 0.05);
    // The measured width in points divides by the horizontal resolution, since units across are
    // 1/XDPI inch.
    EXPECT_NEAR(words[0].x_max - words[0].x_min, width * 72.0 / printer_->XDPI(), 0.3) << "measured = drawn";
    drawn[queue] = words[0];
  }
  // The loop ended on "wide", so the printer still reports its 1200 dpi across.
  EXPECT_EQ(printer_->XDPI(), 1200);
  // The text is as wide and as high in points on both queues.
  EXPECT_NEAR(drawn["wide"].x_max - drawn["wide"].x_min, drawn["office"].x_max - drawn["office"].x_min, 0.3);
  EXPECT_NEAR(drawn["wide"].y_max - drawn["wide"].y_min, drawn["office"].y_max - drawn["office"].y_min, 0.05);
}

TEST_F(CanvasPrinting, BytesThatAreNoUtf8PrintAsReplacementCharacters) {
  // A title byte that is not UTF-8 becomes U+FFFD in the PDF's Title.
  printer_->SetTitle("Caf\xe9 menu");
  printer_->BeginDoc();
  Canvas& canvas = printer_->GetCanvas();
  // The bad byte is measured as a replacement character, so the text is wider than the valid part
  // alone.
  EXPECT_GT(canvas.TextWidth("bad\xff"), canvas.TextWidth("bad"));
  canvas.TextOut(0, 0, "bad\xff");
  // Eight bytes with a NUL inside, passed with their length. Only the text before the NUL is
  // checked.
  canvas.TextOut(0, 100, std::string("nul\0byte", 8));
  printer_->EndDoc();
  const std::string pdf = LastDocument("raw", "utf8");
  EXPECT_EQ(PdfInfo(pdf, "Title"), "Caf\xef\xbf\xbd menu");
  const auto words = PdfWords(pdf);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "bad\xef\xbf\xbd");
  EXPECT_TRUE(words[1].text.starts_with("nul")) << words[1].text;
}

TEST_F(CanvasPrinting, LongTextsInAnyScriptAreMeasuredAndPrinted) {
  // Texts past 1024 bytes are measured in parts. `head` + `tail` is the text, cut where shaping
  // does not reach across, so its width is the two parts' widths added (widths are whole units);
  // a part ending inside a character or a cluster is wider (U+FFFD, a mark shown alone).
  const struct {
    const char* name;
    std::string head, tail;
    std::string printed;  // what the PDF holds when it is not the text
  } cases[] = {
      {"Chinese paragraph", ChineseParagraph(6), ChineseParagraph(6), ""},
      {"Japanese paragraph", JapaneseParagraph(8), JapaneseParagraph(8), ""},
      {"two-byte letter ending at byte 1024", std::string(512, 'a'), std::string(510, 'a') + "\u00e9zz", ""},
      {"two-byte letter across byte 1024", std::string(512, 'a'), std::string(511, 'a') + "\u00e9zz", ""},
      {"ideograph across byte 1024", std::string(512, 'a'), std::string(510, 'a') + "\u4e2dzz", ""},
      {"emoji across byte 1024", std::string(512, 'a'), std::string(509, 'a') + "\U0001F600zz", ""},
      {"emoji joined by ZWJ across byte 1024", std::string(512, 'a'),
       std::string(504, 'a') + "\U0001F600\u200d\U0001F603\u200d\U0001F600zz", ""},
      {"combining marks across byte 1024", std::string(512, 'a'), std::string(510, 'a') + "e\u0301\u0323zz",
       ""},
      {"Hebrew", HebrewParagraph(8), HebrewParagraph(8), ""},
      {"Arabic", ArabicParagraph(8), ArabicParagraph(8), ""},
      {"truncated sequence across byte 1024", std::string(512, 'a'), std::string(510, 'a') + "\xe4\xb8zz",
       std::string(1022, 'a') + "\ufffd\ufffdzz"},
      // U+FFFF, U+FDD0 and U+1FFFE: Cairo refused the text and the document with it.
      {"noncharacters", std::string(512, 'a'),
       std::string(501, 'a') + "\xef\xbf\xbf\xef\xb7\x90\xf0\x9f\xbf\xbezz",
       std::string(1013, 'a') + "\ufffd\ufffd\ufffdzz"},
  };
  // Landscape gives the long lines more width on the raw queue's sheet.
  printer_->SetOrientation(Orientation::kLandscape);
  printer_->BeginDoc();
  Canvas& canvas = printer_->GetCanvas();
  CanvasFont font;
  font.name = "DejaVu Sans";
  std::vector<int> tiny_widths;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.head + c.tail;
    // The whole text is past the 1024-byte mark, while each part on its own is not.
    ASSERT_GT(text.size(), 1024u);
    ASSERT_LE(c.head.size(), 1024u);
    ASSERT_LE(c.tail.size(), 1024u);
    font.size = 12;
    canvas.SetFont(font);
    // Measured at 12 pt, where whole-unit widths are large enough to show a wrong cut.
    EXPECT_EQ(canvas.TextWidth(text), canvas.TextWidth(c.head) + canvas.TextWidth(c.tail));
    // Small enough to lie wholly on the sheet, one text a page.
    font.size = 1;
    canvas.SetFont(font);
    tiny_widths.push_back(canvas.TextWidth(text));
    canvas.TextOut(60, 60, text);
    // A new page follows every case except the last, so page i + 1 holds case i.
    if (&c != &cases[std::size(cases) - 1]) printer_->NewPage();
  }
  printer_->EndDoc();

  const std::string pdf = LastDocument("raw", "scripts");
  const auto words = PdfWords(pdf);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string page = std::to_string(i + 1);
    // Each page is extracted on its own, and blanks and marks are dropped from both sides before
    // the comparison.
    const std::string printed = ToolText({"pdftotext", "-f", page, "-l", page, pdf, "-"});
    EXPECT_EQ(WithoutBlanksAndMarks(printed),
              WithoutBlanksAndMarks(c.printed.empty() ? c.head + c.tail : c.printed));
    // The text's extent is found from every word on its page, from the leftmost start to the
    // rightmost end.
    double left = 1e9, right = -1e9;
    for (const Word& w : words) {
      if (w.page != static_cast<int>(i + 1)) continue;
      left = std::min(left, w.x_min);
      right = std::max(right, w.x_max);
    }
    // The raw queue is 300 dpi, so units times 72 / 300 gives points.
    EXPECT_NEAR(right - left, tiny_widths[i] * 72.0 / 300, 0.5) << "measured = drawn";
  }
}

TEST_F(CanvasPrinting, DocumentRefusedAfterTheJobWasCreatedCancelsTheJob) {
  // cupsd takes the job, then refuses a document larger than it accepts.
  CupsSandbox::ToolOrThrow({"cupsctl", "LimitRequestBody=2000"});
  // Waits up to 50 tries of 0.1 s (5 s in all) for lpstat -r to succeed, which shows the scheduler
  // is running again after cupsctl changed its setting.
  for (int i = 0; i < 50 && CupsSandbox::Tool({"lpstat", "-r"}) != 0; ++i) usleep(100000);
  // A new printer object is built to talk to the scheduler as it now is.
  printer_ = std::make_unique<CupsPrinter>();
  printer_->BeginDoc();
  // Forty lines of text make the PDF larger than the 2000-byte limit.
  for (int i = 0; i < 40; ++i)
    printer_->GetCanvas().TextOut(0, i * 60, "Line " + std::to_string(i) + " of text");
  try {
    printer_->EndDoc();
    ADD_FAILURE() << "no error";
  } catch (const PrinterError& e) {
    // This time the job was created and the document was refused, so the message says the job
    // could not be finished.
    EXPECT_EQ(std::string(e.what()),
              "Unable to finish the print job on printer \"raw\": Request Entity Too Large");
  }
  const auto ids = cups_->JobIds("raw");
  ASSERT_EQ(ids.size(), 1u);
  // The job was created, so one job is left, and its state is canceled.
  EXPECT_EQ(cups_->JobAttributes(ids[0], {"job-state"}).at("job-state"), "canceled");
}

}  // namespace
}  // namespace zovk::testing
