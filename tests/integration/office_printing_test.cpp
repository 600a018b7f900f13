// Office documents through LibreOffice and the real "lpr" into a private cupsd: once with the real
// LibreOffice, and with a stand-in "libreoffice" first on PATH for the ways a conversion fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/posix_process.h"
#include "platform/text.h"
#include "printing/job_printer.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/zip_maker.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;

const char kOfficeMissing[] = "LibreOffice software is required for printing this kind of document.";

// A minimal Office Open XML word document and workbook, each showing one text.
std::string Docx(const std::string& text) {
  return ZipBytes({
      File(
          "[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
          "PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>"),
      File("_rels/.rels",
           "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"word/document.xml\"/></Relationships>"),
      File(
          "word/document.xml",
          "<?xml version=\"1.0\"?><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>" +
              text + "</w:t></w:r></w:p></w:body></w:document>"),
  });
}

std::string Xlsx(const std::string& text) {
  const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return ZipBytes({
      File("[Content_Types].xml",
           "<?xml version=\"1.0\"?><Types "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
           "PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></"
           "Types>"),
      File("_rels/.rels",
           "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Id=\"rId1\" Type=\"" +
               rels + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"),
      File("xl/workbook.xml",
           "<?xml version=\"1.0\"?><workbook "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"" +
               rels + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
      File("xl/_rels/workbook.xml.rels",
           "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"" +
               rels + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
      File("xl/worksheets/sheet1.xml",
           "<?xml version=\"1.0\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
               text + "</t></is></c></row></sheetData></worksheet>"),
  });
}

class OfficePrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    ZOVK_REQUIRE_TOOLS("python3", "lpr", "pdftotext");
    cups_ = std::make_unique<CupsSandbox>();
    cups_->AddCaptureQueue("capture");
    cups_->SetDefault("capture");
    temp_ = cups_->Dir() + "/jobtemp";
    fs::create_directory(temp_);
    temp_env_.emplace("TEMP", temp_);
    cache_ = cups_->Dir() + "/cache";
    cache_env_.emplace("XDG_CACHE_HOME", cache_);
    printer_.SetPrinterIndex(-1);
  }
  void TearDown() override {
    cache_env_.reset();
    temp_env_.reset();
    cups_.reset();
  }
  std::optional<ScopedEnv> temp_env_;
  std::optional<ScopedEnv> cache_env_;
  ScopedEnv path_{"PATH"};

  // Puts a "libreoffice" script first on PATH.
  void StandIn(const std::string& body) {
    const std::string bin = cups_->Dir() + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/libreoffice") << "#!/bin/sh\n" << body << "\n";
    fs::permissions(bin + "/libreoffice", fs::perms::owner_all);
    ::setenv("PATH", (bin + ":" + GetEnv("PATH")).c_str(), 1);
  }
  std::vector<std::string> Messages() const { return fp_.ui.Texts(); }
  std::string PdfText(const std::string& pdf) {
    const std::string path = cups_->Dir() + "/captured.pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    PosixProcessRunner runner;
    EXPECT_EQ(runner.Run({"pdftotext", path, path + ".txt"}), 0);
    std::ifstream in(path + ".txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<CupsSandbox> cups_;
  std::string temp_;
  std::string cache_;
  FakePlatform fp_;
  FakePrinter printer_{std::vector<std::string>{"capture"}};
  PosixProcessRunner processes_;
  JobPrinter jobs_{fp_.ui, printer_, fp_.pictures, fp_.sockets, processes_, fp_.run, fp_.files};
};

TEST_F(OfficePrinting, RealLibreOfficeConvertsWordAndSpreadsheetDocuments) {
  ZOVK_REQUIRE_TOOLS("libreoffice");
  jobs_.PrintSingleFile("zovPF:Offer CopyPFC=2.DOCX|" + Docx("Hello from the word document"));
  jobs_.PrintFileGroup("zovPFG:" + ZipBytes({File("sheet.xlsx", Xlsx("Hello from the workbook"))}));
  EXPECT_TRUE(Messages().empty());
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 2u);
  const auto doc = cups_->WaitForCapture("capture", ids[0]);
  EXPECT_TRUE(doc.bytes.starts_with("%PDF")) << doc.bytes.substr(0, 20);
  EXPECT_EQ(doc.copies, 2);
  EXPECT_NE(PdfText(doc.bytes).find("Hello from the word document"), std::string::npos);
  const auto sheet = cups_->WaitForCapture("capture", ids[1]);
  EXPECT_NE(PdfText(sheet.bytes).find("Hello from the workbook"), std::string::npos);
  // The document and its PDF stay in the run's job directory; the profile is the user's own.
  EXPECT_TRUE(fs::exists(fp_.files.Directory() + "/Offer Copy.DOCX"));
  EXPECT_TRUE(fs::exists(fp_.files.Directory() + "/Offer Copy.pdf"));
  struct stat st {};
  ASSERT_EQ(::stat((cache_ + "/zovk4/libreoffice-profile").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OfficePrinting, FailedConversionsPrintNothing) {
  const struct {
    const char* why;
    std::string script;
    bool stale;
  } cases[] = {
      {"exit 1", "exit 1", false},
      {"exit 0 without a PDF", "exit 0", false},
      {"exit 0 leaving an old PDF", "exit 0", true},
      {"not a program at all", "exec /nonexistent/libreoffice", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fp_.ui.messages.clear();
    fs::remove(fp_.files.Directory() + "/doc.pdf");
    if (c.stale) std::ofstream(fp_.files.Directory() + "/doc.pdf") << "%PDF old";
    StandIn(c.script);
    jobs_.PrintSingleFile("zovPF:doc.docx|x");
    EXPECT_EQ(Messages(), std::vector<std::string>{kOfficeMissing});
    if (c.stale) {
      EXPECT_EQ(fs::file_size(fp_.files.Directory() + "/doc.pdf"), 8u);
    }
  }
  EXPECT_TRUE(cups_->JobIds("capture").empty());
  EXPECT_FALSE(fp_.run.Terminating());
}

TEST_F(OfficePrinting, AWorkingStandInPrintsWhatItWrote) {
  // argv: -env:... --headless --convert-to pdf -outdir DIR PATH
  StandIn("dir=$6; f=$(basename \"$7\"); printf 'converted %s' \"$f\" > \"$dir/${f%.*}.pdf\"");
  jobs_.PrintSingleFile("zovPF:a $(id).odt|x");
  EXPECT_TRUE(Messages().empty());
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(cups_->WaitForCapture("capture", ids[0]).bytes, "converted a $(id).odt");
}

TEST_F(OfficePrinting, ConversionsOfOneUserRunOneAtATime) {
  const std::string log = cups_->Dir() + "/conversions.log";
  StandIn("echo start >> '" + log + "'; sleep 0.3; echo end >> '" + log +
          "'; f=$(basename \"$7\"); echo x > \"$6/${f%.*}.pdf\"");
  auto convert = [this](const std::string& name) {
    FakePlatform p;
    FakePrinter printer(std::vector<std::string>{"capture"});
    printer.SetPrinterIndex(-1);
    PosixProcessRunner runner;
    JobPrinter jobs(p.ui, printer, p.pictures, p.sockets, runner, p.run, p.files);
    jobs.PrintSingleFile("zovPF:" + name + ".rtf|x");
  };
  std::thread a(convert, "one");
  std::thread b(convert, "two");
  a.join();
  b.join();
  std::ifstream in(log);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(text, "start\nend\nstart\nend\n");
}

}  // namespace
}  // namespace zovk::testing
