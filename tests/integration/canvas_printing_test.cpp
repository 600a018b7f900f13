// Documents drawn on the real printer object and handed to a private cupsd: the PDF the queue
// received, read back with poppler-utils, and the options cupsd recorded for the job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "integration/canvas_fixture.h"
#include "platform/cups_printer.h"
#include "platform/lazy_picture_loader.h"
#include "support/cups_sandbox.h"
#include "support/sandbox.h"

namespace zovk::testing {
namespace {

using Names = std::vector<std::string>;

// Queues: "raw" (no PPD, captured byte for byte; the default) and "office" (the test PPD:
// Letter by default with margins 18/36/18/36 pt, 600 dpi, trays Auto/Tray1/Tray2/Manual).
class CanvasPrinting : public ::testing::Test {
 protected:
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

  void Select(const std::string& name) {
    const auto& names = printer_->Printers();
    printer_->SetPrinterIndex(static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin()));
  }

  // The job's document as cupsd received it (kept in its spool), saved for the PDF tools.
  std::string LastDocument(const std::string& queue, const std::string& save_as) {
    const auto ids = cups_->JobIds(queue);
    if (ids.empty()) throw std::runtime_error("no job on " + queue);
    cups_->WaitForJob(ids.back());
    char spool_name[32];
    std::snprintf(spool_name, sizeof spool_name, "/spool/d%05d-001", ids.back());
    const std::string path = cups_->Dir() + "/" + save_as + ".pdf";
    WriteFile(path, ReadFile(cups_->Dir() + spool_name));
    return path;
  }

  std::map<std::string, std::string> LastJobOptions(const std::string& queue) {
    return cups_->JobAttributes(cups_->JobIds(queue).back(), {"job-name", "copies", "PageSize", "InputSlot",
                                                              "orientation-requested", "document-format"});
  }

  std::unique_ptr<CupsSandbox> cups_;
  std::unique_ptr<CupsPrinter> printer_;
};

TEST_F(CanvasPrinting, RawQueueGetsThePdfByteForByteWithTextInPlace) {
  printer_->SetTitle("Invoice 17");
  printer_->SetCopies(0);
  printer_->BeginDoc();
  EXPECT_TRUE(printer_->Printing());
  Canvas& canvas = printer_->GetCanvas();
  CanvasFont font;
  font.name = "DejaVu Sans";
  font.size = 12;
  canvas.SetFont(font);
  EXPECT_EQ(canvas.TextHeight("MOQqpj\xc3\x91\xc3\x93"), 59) << "the logical line height at 300 dpi";
  EXPECT_EQ(canvas.TextHeight("x"), 59) << "the same for any text";
  EXPECT_EQ(canvas.TextWidth("a") + canvas.TextWidth(" b"), canvas.TextWidth("a b"));
  const int hello_width = canvas.TextWidth("Hello");
  canvas.TextOut(300, 300, "Hello");
  printer_->NewPage();
  canvas.TextOut(600, 900, "Second");
  printer_->EndDoc();
  EXPECT_FALSE(printer_->Printing());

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
  EXPECT_EQ(options.count("orientation-requested"), 0u);

  const auto words = PdfWords(pdf);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "Hello");
  EXPECT_EQ(words[0].page, 1);
  EXPECT_NEAR(words[0].x_min, 72.0, 0.05) << "300 device units = 1 inch";
  EXPECT_NEAR(words[0].y_min, 72.0, 0.05);
  EXPECT_NEAR(words[0].x_max - words[0].x_min, hello_width * 72.0 / 300, 0.5) << "measured = drawn";
  EXPECT_EQ(words[1].text, "Second");
  EXPECT_EQ(words[1].page, 2);
  EXPECT_NEAR(words[1].x_min, 144.0, 0.05);
  EXPECT_NEAR(words[1].y_min, 216.0, 0.05);
}

TEST_F(CanvasPrinting, SettingsStayFromOneDocumentToTheNext) {
  Select("office");
  printer_->SetTitle("Kept");
  printer_->SetCopies(3);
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

}  // namespace
}  // namespace zovk::testing
