// Office documents through LibreOffice and the real "lpr" into a private cupsd: once with the real
// LibreOffice, and with a stand-in "libreoffice" first on PATH for the ways a conversion fails.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "platform/posix_process.h"
#include "platform/text.h"
#include "printing/job_printer.h"
#include "printing/office_conversion.h"
#include "printing/office_link_blocking.h"
#include "support/child_run.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/web_app.h"
#include "support/zip_maker.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;

// The only message the user gets for any failed conversion, whatever its cause.
const char kOfficeMissing[] = "LibreOffice software is required for printing this kind of document.";

// The relationships namespace, used both for the document's "r:" prefix and for the type of the
// linked picture's relationship.
const char kRelationships[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A picture of 1 x 1 inch whose bytes stay behind the relationship "rId5".
const char kDocxLinkedPicture[] =
    "<w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"P\"/>"
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
    "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"P\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
    "r:link=\"rId5\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" "
    "cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic>"
    "</wp:inline></w:drawing></w:r>";

// A minimal Office Open XML word document and workbook, each showing one text; the document ends
// with a picture linked to `picture_url` when one is given.
std::string Docx(const std::string& text, const std::string& picture_url = "") {
  // The relationships part exists only when a picture is linked; it maps rId5 to the URL with
  // TargetMode External, so the picture's bytes are never inside the package.
  std::vector<ZipEntry> linked;
  if (!picture_url.empty()) {
    linked.push_back(
        File("word/_rels/document.xml.rels",
             "<?xml version=\"1.0\"?><Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"rId5\" Type=\"" +
                 std::string(kRelationships) + "/image\" Target=\"" + picture_url +
                 "\" TargetMode=\"External\"/></Relationships>"));
  }
  // The content types, the package relationship to word/document.xml and the document itself are
  // always present; text goes into the XML as given, so it must already be valid XML text.
  std::vector<ZipEntry> entries = {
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
      File("word/document.xml",
           "<?xml version=\"1.0\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"" +
               std::string(kRelationships) +
               "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/"
               "picture\"><w:body><w:p><w:r><w:t>" +
               text + "</w:t></w:r>" + (picture_url.empty() ? "" : kDocxLinkedPicture) +
               "</w:p></w:body></w:document>"),
  };
  // The optional relationships part goes after the three fixed entries.
  entries.insert(entries.end(), linked.begin(), linked.end());
  return ZipBytes(entries);
}

// An OpenDocument text: `text`, then an image and an embedded object whose data stay at `image_url`
// and `object_url`.
std::string OdtLinking(const std::string& text, const std::string& image_url, const std::string& object_url) {
  // frame and link open and close each linked item: a 2 x 2 cm frame anchored as a character, and
  // an xlink that asks for the target to be embedded on load.
  const std::string frame = "<draw:frame svg:width=\"2cm\" svg:height=\"2cm\" text:anchor-type=\"as-char\">";
  const std::string link =
      "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>";
  // The manifest lists the package root and content.xml; content.xml holds one paragraph with the
  // text, then the linked image, then the linked object.
  return ZipBytes({
      File("mimetype", "application/vnd.oasis.opendocument.text"),
      File("META-INF/manifest.xml",
           "<?xml version=\"1.0\"?><manifest:manifest "
           "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
           "<manifest:file-entry manifest:full-path=\"/\" "
           "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
           "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>"),
      File("content.xml",
           "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\">"
           "<office:body><office:text><text:p>" +
               text + frame + "<draw:image xlink:href=\"" + image_url + link + frame +
               "<draw:object xlink:href=\"" + object_url + link +
               "</text:p></office:text></office:body></office:document-content>"),
  });
}

// A workbook with one sheet whose cell A1 holds the text as an inline string, so it needs no
// shared-strings part.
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

// Gives each test a private cupsd whose default queue is "capture", with TEMP and XDG_CACHE_HOME
// inside the sandbox, and a JobPrinter with real processes over fakes for the rest.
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
    // TEMP points at jobtemp in the sandbox, and XDG_CACHE_HOME at cache, where the conversion's
    // LibreOffice profile is later expected.
    temp_env_.emplace("TEMP", temp_);
    cache_ = cups_->Dir() + "/cache";
    cache_env_.emplace("XDG_CACHE_HOME", cache_);
    // The printer index is set to -1 before any job; the tests then expect every job on capture,
    // the sandbox's default queue.
    printer_.SetPrinterIndex(-1);
  }
  void TearDown() override {
    // The environment is restored before the sandbox it points into is removed, in the reverse of
    // SetUp's order.
    cache_env_.reset();
    temp_env_.reset();
    cups_.reset();
  }
  std::optional<ScopedEnv> temp_env_;
  std::optional<ScopedEnv> cache_env_;
  // PATH, which StandIn rewrites, is held by a ScopedEnv for the whole test.
  ScopedEnv path_{"PATH"};

  // Puts a "libreoffice" script first on PATH.
  void StandIn(const std::string& body) {
    // Each call overwrites the same script and puts bin in front of PATH again, so in a loop the
    // newest script is always the one found.
    const std::string bin = cups_->Dir() + "/bin";
    fs::create_directories(bin);
    std::ofstream(bin + "/libreoffice") << "#!/bin/sh\n" << body << "\n";
    // owner_all includes execute permission; without it the script could not run as libreoffice.
    fs::permissions(bin + "/libreoffice", fs::perms::owner_all);
    ::setenv("PATH", (bin + ":" + GetEnv("PATH")).c_str(), 1);
  }
  std::vector<std::string> Messages() const { return fp_.ui.Texts(); }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What the web application received, one "METHOD target" a line.
  static std::string RequestLines(const WebApp& app) {
    std::string lines;
    // Empty text means the web application received no request at all.
    for (const RecordedRequest& r : app.Requests()) lines += r.method + " " + r.target + "\n";
    return lines;
  }
  std::string PdfText(const std::string& pdf) {
    // Each call overwrites captured.pdf and its text, so captures are read one at a time.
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
  // Real processes, so lpr and the office conversion actually run; the user interface, pictures,
  // sockets, run state and files are fakes.
  JobPrinter jobs_{fp_.ui, printer_, fp_.pictures, fp_.sockets, processes_, fp_.run, fp_.files};
};

TEST_F(OfficePrinting, RealLibreOfficeConvertsWordAndSpreadsheetDocuments) {
  ZOVK_REQUIRE_TOOLS("libreoffice");
  // As the checks below show, this job gives a file named "Offer Copy.DOCX" printed in two copies;
  // the group job carries the workbook inside a zip.
  jobs_.PrintSingleFile("zovPF:Offer CopyPFC=2.DOCX|" + Docx("Hello from the word document"));
  jobs_.PrintFileGroup("zovPFG:" + ZipBytes({File("sheet.xlsx", Xlsx("Hello from the workbook"))}));
  EXPECT_TRUE(Messages().empty());
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 2u);
  const auto doc = cups_->WaitForCapture("capture", ids[0]);
  // The capture is a PDF, so what went to lpr is LibreOffice's output, not the document itself.
  EXPECT_TRUE(doc.bytes.starts_with("%PDF")) << doc.bytes.substr(0, 20);
  EXPECT_EQ(doc.copies, 2);
  EXPECT_NE(PdfText(doc.bytes).find("Hello from the word document"), std::string::npos);
  const auto sheet = cups_->WaitForCapture("capture", ids[1]);
  EXPECT_NE(PdfText(sheet.bytes).find("Hello from the workbook"), std::string::npos);
  // The document and its PDF stay in the run's job directory; the profile is the user's own.
  EXPECT_TRUE(fs::exists(fp_.files.Directory() + "/Offer Copy.DOCX"));
  EXPECT_TRUE(fs::exists(fp_.files.Directory() + "/Offer Copy.pdf"));
  // The profile sits in the user's XDG cache and only its owner may use it (mode 0700).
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
    // Removes any doc.pdf from the previous case, so only the stale case starts with one.
    fs::remove(fp_.files.Directory() + "/doc.pdf");
    if (c.stale) std::ofstream(fp_.files.Directory() + "/doc.pdf") << "%PDF old";
    StandIn(c.script);
    jobs_.PrintSingleFile("zovPF:doc.docx|x");
    // Whatever the cause, the user sees only the message that LibreOffice is required.
    EXPECT_EQ(Messages(), std::vector<std::string>{kOfficeMissing});
    if (c.stale) {
      // The old 8-byte file is left as it was, and the empty queue below shows it was never
      // printed.
      EXPECT_EQ(fs::file_size(fp_.files.Directory() + "/doc.pdf"), 8u);
    }
  }
  EXPECT_TRUE(cups_->JobIds("capture").empty());
  // A failed conversion does not end the run.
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
  // Each conversion writes start and end around a 0.3 s sleep, so overlapping runs would show in
  // the log.
  const std::string log = cups_->Dir() + "/conversions.log";
  StandIn("echo start >> '" + log + "'; sleep 0.3; echo end >> '" + log +
          "'; f=$(basename \"$7\"); echo x > \"$6/${f%.*}.pdf\"");
  // Each thread builds its own JobPrinter on separate fakes, so the two conversions share only
  // what the user and the system hold.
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
  // Overlapping runs would log two starts before an end; strict alternation shows that one
  // conversion waited for the other.
  EXPECT_EQ(text, "start\nend\nstart\nend\n");
}

TEST_F(OfficePrinting, RealLibreOfficeFetchesNothingADocumentLinks) {
  ZOVK_REQUIRE_TOOLS("libreoffice");
  WebApp app;
  // A setting of the user's own in the profile stays beside the one that blocks links.
  const std::string settings = cache_ + "/zovk4/libreoffice-profile/user/registrymodifications.xcu";
  const std::string mine =
      "<item oor:path=\"/org.openoffice.Office.Common/Save/Document\"><prop oor:name=\"CreateBackup\" "
      "oor:op=\"fuse\"><value>true</value></prop></item>";
  fs::create_directories(fs::path(settings).parent_path());
  std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                             "xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
                          << mine << "\n</oor:items>\n";

  // The ODT links an image and an object and the DOCX links a picture, all on the web app, which
  // records any request made to it.
  jobs_.PrintSingleFile("zovPF:linked.odt|" + OdtLinking("Text beside linked things",
                                                         app.Url("http", "/image.png"),
                                                         app.Url("http", "/object.ods")));
  jobs_.PrintSingleFile("zovPF:worded.docx|" +
                        Docx("Word text beside a linked picture", app.Url("http", "/docx-image.png")));
  EXPECT_TRUE(Messages().empty());
  // No request reached the app, so neither document made LibreOffice fetch what it links.
  EXPECT_EQ(RequestLines(app), "");
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(PdfText(cups_->WaitForCapture("capture", ids[0]).bytes).find("Text beside linked things"),
            std::string::npos);
  EXPECT_NE(PdfText(cups_->WaitForCapture("capture", ids[1]).bytes).find("Word text beside a linked picture"),
            std::string::npos);
  // LibreOffice wrote its PDFs for the owner only.
  for (const char* pdf : {"/linked.pdf", "/worded.pdf"}) {
    struct stat st {};
    ASSERT_EQ(::stat((fp_.files.Directory() + pdf).c_str(), &st), 0) << pdf;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << pdf;
  }
  // The file keeps the user's item and also holds kBlockLinksItem, so the setting was added to the
  // file rather than written over it.
  const std::string kept = FileText(settings);
  EXPECT_NE(kept.find(mine), std::string::npos) << kept;
  EXPECT_NE(kept.find(kBlockLinksItem), std::string::npos) << kept;
}

TEST_F(OfficePrinting, EitherTheProfileOrTheNamespaceAloneKeepsRealLibreOfficeOffline) {
  ZOVK_REQUIRE_TOOLS("libreoffice");
  WebApp app;
  // The document is written straight into TEMP and converted without JobPrinter, so each case
  // decides how LibreOffice is started.
  const std::string document = temp_ + "/linked.odt";
  std::ofstream(document, std::ios::binary) << OdtLinking(
      "Text beside linked things", app.Url("http", "/image.png"), app.Url("http", "/object.ods"));
  const std::string pdf = ConvertedPdfPath(document);
  // The test never gives this profile the link-blocking setting, so it stands for having no
  // profile protection.
  const std::string bare_profile = cups_->Dir() + "/bare-profile";
  const struct {
    const char* how;
    std::function<std::string()> convert;
    bool fetches;
  } cases[] = {
      // Where no namespace can be made, the profile's setting alone.
      {"conversion without namespaces",
       [&] {
         // ForbidNamespaces and the conversion run through RunInChild; the result is the PDF's
         // path, or "no PDF" when the conversion yields none.
         return RunInChild([&] {
           ForbidNamespaces();
           PosixProcessRunner runner;
           return ConvertOfficeDocument(runner, document).value_or("no PDF");
         });
       },
       false},
      // A profile without the setting, in a namespace of its own.
      {"offline on a bare profile",
       [&] {
         PosixProcessRunner runner;
         // The exit status is turned into text so that it fits the cases' common result.
         return std::to_string(runner.RunOffline(OfficeConversionArgv(bare_profile, document)).status);
       },
       false},
      // Neither: the document does make LibreOffice fetch.
      {"online on a bare profile",
       [&] {
         PosixProcessRunner runner;
         return std::to_string(runner.RunCommand(OfficeConversionArgv(bare_profile, document)).status);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    app.Reset();
    fs::remove(pdf);
    const std::string result = c.convert();
    // A case passes with either the PDF path from ConvertOfficeDocument or exit status 0 from a
    // direct run.
    EXPECT_TRUE(result == pdf || result == "0") << result;
    EXPECT_NE(PdfText(FileText(pdf)).find("Text beside linked things"), std::string::npos);
    // Only the online case on the bare profile must fetch; this shows that the silence of the
    // other two comes from their own safeguard.
    if (c.fetches) {
      EXPECT_NE(RequestLines(app).find(" /image.png\n"), std::string::npos) << RequestLines(app);
    } else {
      EXPECT_EQ(RequestLines(app), "");
    }
  }
}

}  // namespace
}  // namespace zovk::testing
