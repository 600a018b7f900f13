// The main road on the real binary: a "quilloraiv:" URL, the download from the local web
// application, the records printed into the private cupsd and to a network printer over TCP.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "integration/canvas_fixture.h"
#include "platform/posix_process.h"
#include "platform/temp_files.h"
#include "support/cups_sandbox.h"
#include "support/job_records.h"
#include "support/sample_files.h"
#include "support/sandbox.h"
#include "support/script_texts.h"
#include "support/tcp_listener.h"
#include "support/web_app.h"
#include "support/zip_maker.h"

namespace zovk::testing {
namespace {

class PrintRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    ZOVK_REQUIRE_TOOLS("python3", "openssl");
    const char* binary = std::getenv("ZOVK_BINARY");
    if (binary == nullptr) GTEST_FAIL() << "ZOVK_BINARY is not set (run through ctest)";
    binary_ = binary;
    cups_ = std::make_unique<CupsSandbox>();
    cups_->AddCaptureQueue("capture");
    cups_->AddCaptureQueue("office");
    cups_->SetDefault("capture");
    app_ = std::make_unique<WebApp>();
    temp_ = std::make_unique<ScratchDir>("zovk-road");
    temp_env_.emplace("TEMP", temp_->path());
    no_display_.emplace("DISPLAY", std::nullopt);  // a run that wanted a window would fail instead of waiting
  }

  CommandResult RunJobCapturingErrors(const std::string& path) {
    return PosixProcessRunner().RunCommand({binary_, "quilloraiv:" + app_->Url("http", path)});
  }

  int RunJob(const std::string& path) {
    PosixProcessRunner runner;
    return runner.Run({binary_, "quilloraiv:" + app_->Url("http", path)});
  }

  // The one job directory a run made in the temporary directory.
  std::string RunDirectory() const {
    std::vector<std::string> dirs;
    for (const auto& e : std::filesystem::directory_iterator(temp_->path())) {
      if (e.path().filename().string().starts_with("zovk4-")) dirs.push_back(e.path());
    }
    EXPECT_EQ(dirs.size(), 1u);
    return dirs.empty() ? std::string() : dirs[0];
  }

  std::string binary_;
  std::unique_ptr<CupsSandbox> cups_;
  std::unique_ptr<WebApp> app_;
  std::unique_ptr<ScratchDir> temp_;
  std::optional<ScopedEnv> temp_env_;
  std::optional<ScopedEnv> no_display_;
};

TEST_F(PrintRoad, SingleRawJobOnTheDefaultPrinter) {
  const std::string data("\x1b%-12345X@PJL\r\nhello\0\xff\x0c", 21);
  app_->SetAnswer("/job", {.body = SingleJobContainer(JobRecordBytes("PCC=2|" + data, 0))});
  EXPECT_EQ(RunJob("/job?id=17"), 0);
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 1u);
  const auto job = cups_->WaitForCapture("capture", ids[0]);
  EXPECT_EQ(job.bytes, data);
  EXPECT_EQ(job.copies, 2);
  const auto requests = app_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/job?id=17");
}

TEST_F(PrintRoad, JobGroupOverCupsAndTcp) {
  TcpListener network_printer;
  const std::vector<std::string> records{
      JobRecordBytes("to the office", 1, "office|0|Tray 2|A4"),
      JobRecordBytes("skipped", 200),
      JobRecordBytes("PCC=2|over tcp", 4, "127.0.0.1||" + std::to_string(network_printer.Port())),
      JobRecordBytes("PCC=3|fallen back", 1, "Front Desk|1"),
  };
  app_->SetAnswer("/group", {.body = JobGroupContainer(records)});
  EXPECT_EQ(RunJob("/group"), 0);

  const auto office = cups_->JobIds("office");
  ASSERT_EQ(office.size(), 1u);
  EXPECT_EQ(cups_->WaitForCapture("office", office[0]).bytes, "to the office");
  const auto conns = network_printer.WaitForConnections(2);
  ASSERT_EQ(conns.size(), 2u);
  EXPECT_EQ(conns[0].bytes, "over tcp");
  EXPECT_EQ(conns[1].bytes, "over tcp");
  const auto capture = cups_->JobIds("capture");
  ASSERT_EQ(capture.size(), 1u);
  const auto job = cups_->WaitForCapture("capture", capture[0]);
  EXPECT_EQ(job.bytes, "fallen back");
  EXPECT_EQ(job.copies, 3);
}

TEST_F(PrintRoad, FilesAGroupAndAPdfJobFromOneContainer) {
  const std::vector<std::string> records{
      JobRecordBytes("zovPF:reportPFC=2.pdf|" + kOnePagePdf, 1, "office"),
      JobRecordBytes("zovPFG:" + ZipBytes({File("b.txt", "second"), File("A.txt", "first"),
                                           File("c_PRINT_TO_capture.txt", "third")}),
                     0),
      JobRecordBytes("zovPF:job.wpdf|x|y|A|0|3\n" + kOnePagePdf, 0),
  };
  app_->SetAnswer("/files", {.body = JobGroupContainer(records)});
  EXPECT_EQ(RunJob("/files?id=3"), 0);

  const auto office = cups_->JobIds("office");
  ASSERT_EQ(office.size(), 1u);
  const auto report = cups_->WaitForCapture("office", office[0]);
  EXPECT_EQ(report.bytes, kOnePagePdf);
  EXPECT_EQ(report.copies, 2);
  std::vector<std::string> captured;
  for (const int id : cups_->JobIds("capture"))
    captured.push_back(cups_->WaitForCapture("capture", id).bytes);
  EXPECT_EQ(captured, (std::vector<std::string>{"first", "second", "third", kOnePagePdf}));
  const auto pdf_job = cups_->JobIds("capture").back();
  EXPECT_EQ(cups_->JobAttributes(pdf_job, {"orientation-requested"}).at("orientation-requested"),
            "landscape");

  // What stays in the run's directory: the files, the archive and its directory; not the PDF part
  // of the PDF job.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(RunDirectory()))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_TRUE(names[0].starts_with("ZOVK4-"));
  EXPECT_EQ(names[1], names[0] + ".dir");
  EXPECT_EQ(names[2], "job.wpdf");
  EXPECT_EQ(names[3], "report.pdf");
}

// A page names its files after the user's own: they are written into the run's private directory,
// never over the files already in the temporary directory.
TEST_F(PrintRoad, JobFilesNeverReplaceTheUsersFiles) {
  const std::string mine = temp_->path() + "/notes.txt";
  const std::string cache = temp_->path() + "/krb5cc_1000";
  std::ofstream(mine) << "my notes";
  std::ofstream(cache) << "credentials";
  const std::vector<std::string> records{
      JobRecordBytes("zovPF:krb5cc_1000PFC=0|", 0),
      JobRecordBytes("zovPF:notes.txt|printed notes", 0),
      JobRecordBytes("zovPF:notes.txt.wpdf|x|y|A|0|1\n" + kOnePagePdf, 0),
      JobRecordBytes("PCC=0|no copies, no file", 0),
  };
  app_->SetAnswer("/files", {.body = JobGroupContainer(records)});
  EXPECT_EQ(RunJob("/files"), 0);
  EXPECT_EQ(ReadFileText(mine), "my notes");
  EXPECT_EQ(ReadFileText(cache), "credentials");

  const std::string run = RunDirectory();
  EXPECT_EQ(FileMode(run), 0700u);
  EXPECT_EQ(ReadFileText(run + "/notes.txt"), "printed notes");
  EXPECT_EQ(FileMode(run + "/notes.txt"), 0600u);
  std::vector<std::string> names = ListDirectoryNames(run);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"krb5cc_1000", "notes.txt", "notes.txt.wpdf"}));
  std::vector<std::string> printed;
  for (const int id : cups_->JobIds("capture")) printed.push_back(cups_->WaitForCapture("capture", id).bytes);
  EXPECT_EQ(printed, (std::vector<std::string>{"printed notes", kOnePagePdf}));
}

TEST_F(PrintRoad, TextAndImageJobsDrawnOnTheCanvas) {
  ZOVK_REQUIRE_TOOLS("pdfinfo", "pdftotext", "pdfimages");
  const std::string png = MakeImage(temp_->path() + "/made.png", 40, 20, "png");
  const std::vector<std::string> records{
      JobRecordBytes("zovPF:letterPFC=2.wtxt|0|0|DejaVu Sans|12|0|0|0|0|#000000|1|1|1|1\r\n"
                     "Hello from the road\r\n",
                     0),
      JobRecordBytes("zovPF:photoPW=2PH=1.png|" + png, 1, "office|0|def|def"),
  };
  app_->SetAnswer("/canvas", {.body = JobGroupContainer(records)});
  EXPECT_EQ(RunJob("/canvas"), 0);
  // The documents were drawn into the run's directory and removed once CUPS had them.
  std::vector<std::string> names = ListDirectoryNames(RunDirectory());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"letter.wtxt", "photoPW=2PH=1.png"}));

  const auto text_ids = cups_->JobIds("capture");
  ASSERT_EQ(text_ids.size(), 1u);
  const auto text = cups_->WaitForCapture("capture", text_ids[0]);
  EXPECT_EQ(text.copies, 2);
  const std::string text_pdf = temp_->path() + "/text.pdf";
  WriteFile(text_pdf, text.bytes);
  EXPECT_EQ(PdfInfo(text_pdf, "Title"), "letter.wtxt");
  const auto words = PdfWords(text_pdf);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0].text, "Hello");
  EXPECT_NEAR(words[0].x_min, 72.0, 0.1);
  EXPECT_NEAR(words[0].y_min, 72.0, 0.1);

  const auto image_ids = cups_->JobIds("office");
  ASSERT_EQ(image_ids.size(), 1u);
  const std::string image_pdf = temp_->path() + "/image.pdf";
  WriteFile(image_pdf, cups_->WaitForCapture("office", image_ids[0]).bytes);
  const auto images = PdfImages(image_pdf);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 40);
  EXPECT_EQ(images[0].x_ppi, 20) << "40 pixels stretched over 2 inches";
}

// A JPEG record is embedded from the downloaded container as it is, once a record in a group and
// once alone; the job file beside it holds the same bytes.
TEST_F(PrintRoad, JpegRecordsAreEmbeddedByteForByte) {
  ZOVK_REQUIRE_TOOLS("pdfimages", "pdftoppm");
  const std::string blue = MakeImage(temp_->path() + "/blue.jpg", 64, 48, "jpeg", 0x3080c0);
  const std::string red = MakeImage(temp_->path() + "/red.jpg", 48, 64, "jpeg", 0xc04020);
  app_->SetAnswer("/group", {.body = JobGroupContainer({JobRecordBytes("zovPF:blue.jpg|" + blue, 0),
                                                        JobRecordBytes("zovPF:red.jpg|" + red, 0)})});
  app_->SetAnswer("/single", {.body = SingleJobContainer(JobRecordBytes("zovPF:alone.jpg|" + blue, 0))});
  EXPECT_EQ(RunJob("/group"), 0);
  EXPECT_EQ(ReadFile(RunDirectory() + "/red.jpg"), red);
  std::filesystem::remove_all(RunDirectory());
  EXPECT_EQ(RunJob("/single"), 0);
  EXPECT_EQ(ReadFile(RunDirectory() + "/alone.jpg"), blue);

  const struct {
    const std::string& jpeg;
    std::uint32_t colour;
  } expected[] = {{blue, 0x3080c0}, {red, 0xc04020}, {blue, 0x3080c0}};
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 3u);
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(ids[i]));
    const std::string pdf = temp_->path() + "/job" + std::to_string(i) + ".pdf";
    WriteFile(pdf, cups_->WaitForCapture("capture", ids[i]).bytes);
    EXPECT_NE(ReadFile(pdf).find(expected[i].jpeg), std::string::npos);
    const auto images = PdfImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // Fitted to the page's width from its top-left corner.
    const RenderedPage page = RenderPage(pdf, 1, 36);
    EXPECT_TRUE(Near(page.Pixel(page.width / 2, page.width / 4), expected[i].colour, 8))
        << std::hex << page.Pixel(page.width / 2, page.width / 4);
  }
}

// The record's tray and paper and the PDF job's page ranges reach CUPS as values only: the job is
// not held, renamed, bannered, laid out 4-up, multiplied or raised in priority.
TEST_F(PrintRoad, PageTextsInAPdfJobStayValues) {
  const std::string info =
      "capture|0|Tray2 job-hold-until=indefinite job-name=spoofed|A4 job-sheets=confidential,secret "
      "number-up=4";
  app_->SetAnswer("/job",
                  {.body = SingleJobContainer(JobRecordBytes(
                       "zovPF:job.wpdf|x|y|1 copies=9999 job-priority=100|0|3\n" + kOnePagePdf, 1, info))});
  EXPECT_EQ(RunJob("/job"), 0);
  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 1u);
  cups_->WaitForJob(ids[0], 3000);  // a held job would never end
  const auto attrs = cups_->JobAttributes(ids[0], {"media", "page-ranges", "job-hold-until", "job-name",
                                                   "copies", "job-sheets", "number-up", "job-priority"});
  EXPECT_EQ(attrs.at("media"),
            "A4 job-sheets=confidential,secret number-up=4,Tray2 job-hold-until=indefinite job-name=spoofed");
  EXPECT_EQ(attrs.at("page-ranges"), "1-1");
  EXPECT_EQ(attrs.at("job-hold-until"), "no-hold");
  EXPECT_EQ(attrs.at("job-name"), "job.wpdf.pdf");
  EXPECT_EQ(attrs.at("copies"), "1");
  EXPECT_EQ(attrs.at("job-sheets"), "none,none");
  EXPECT_EQ(attrs.at("number-up"), "1");
  EXPECT_EQ(attrs.at("job-priority"), "50");
}

// A paragraph without blanks is one piece that is measured in parts; a part's end must not fall
// inside a character (the program recursed until its stack ran out).
TEST_F(PrintRoad, ChineseParagraphAndMultibyteLettersAtAPartsEndPrint) {
  ZOVK_REQUIRE_TOOLS("pdftotext");
  const std::string paragraph = ChineseParagraph();
  const std::string letters = std::string(1022, 'a') + "\u00e9zz";
  const std::string straddling = std::string(1023, 'a') + "\u00e9zz";
  // Landscape, 1 pt: every line lies wholly on the sheet.
  const std::string job = "1|0|DejaVu Sans|1|0|0|0|0|#000|0.5|0.5|0.5|0.5\n" + paragraph + "\n" + letters +
                          "\n" + straddling + "\n";
  app_->SetAnswer("/cjk", {.body = SingleJobContainer(JobRecordBytes("zovPF:chinese.wtxt|" + job, 0))});
  const CommandResult run = RunJobCapturingErrors("/cjk");
  EXPECT_EQ(run.status, 0) << run.error_text;

  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 1u);
  const std::string pdf = temp_->path() + "/chinese.pdf";
  WriteFile(pdf, cups_->WaitForCapture("capture", ids[0]).bytes);
  EXPECT_EQ(WithoutBlanksAndMarks(ToolText({"pdftotext", pdf, "-"})),
            WithoutBlanksAndMarks(paragraph + letters + straddling));
}

// Past 65536 pages the document goes on in a PDF of its own, the second document of the job: one
// PDF of a million pages kept tens of megabytes in memory until it ended.
TEST_F(PrintRoad, TextJobPastAPdfsPagesIsOneJobOfTwoPdfs) {
  ZOVK_REQUIRE_TOOLS("pdfinfo", "pdftotext");
  // 72 pt lines between margins 0.5 inch apart: one line a page, after the empty first page these
  // margins give; 65536 lines are 65537 pages.
  std::string job = "0|0|DejaVu Sans|72|0|0|0|0|#000000|1|5|1|5.5\n";
  for (int line = 1; line <= 65536; ++line) job += "x\n";
  job.replace(job.size() - 2, 1, "Last");
  app_->SetAnswer("/long", {.body = SingleJobContainer(JobRecordBytes("zovPF:long.wtxt|" + job, 0))});
  const CommandResult run = RunJobCapturingErrors("/long");
  EXPECT_EQ(run.status, 0) << run.error_text;

  const auto ids = cups_->JobIds("capture");
  ASSERT_EQ(ids.size(), 1u);
  const std::string bytes = cups_->WaitForCapture("capture", ids[0]).bytes;
  EXPECT_EQ(cups_->JobAttributes(ids[0], {"number-of-documents"}).at("number-of-documents"), "2");
  const std::size_t first_end = bytes.find("%%EOF\n") + 6;
  ASSERT_LT(first_end, bytes.size());
  const std::string first = temp_->path() + "/first.pdf";
  const std::string second = temp_->path() + "/second.pdf";
  WriteFile(first, bytes.substr(0, first_end));
  WriteFile(second, bytes.substr(first_end));
  EXPECT_EQ(PdfInfo(first, "Pages"), "65536");
  EXPECT_EQ(PdfInfo(second, "Pages"), "1");
  EXPECT_EQ(PdfInfo(second, "Title"), "long.wtxt");
  EXPECT_EQ(WithoutBlanksAndMarks(ToolText({"pdftotext", "-f", "65536", first, "-"})), "x");
  EXPECT_EQ(WithoutBlanksAndMarks(ToolText({"pdftotext", second, "-"})), "Last");
}

// A page chooses the network printer's host and port and the copies: a count past 9999 makes no
// connection at all (it made one per copy, tens of thousands, before).
TEST_F(PrintRoad, CopiesPastTheLimitReachNoPrinter) {
  TcpListener printer;
  app_->SetAnswer("/job", {.body = SingleJobContainer(JobRecordBytes(
                               "PCC=2147483647|x", 4, "|127.0.0.1|" + std::to_string(printer.Port())))});
  const CommandResult run = RunJobCapturingErrors("/job");
  EXPECT_NE(run.error_text.find("at most 9999 copies"), std::string::npos) << run.error_text;
  EXPECT_TRUE(printer.Connections().empty());
}

// With no printer installed the queue name is empty. "lpr -P" then took the next argument, the
// job file, for the queue; now each lpr path says why nothing printed and runs nothing.
TEST_F(PrintRoad, NoPrinterInstalledRunsNoLpr) {
  cups_->RemoveQueue("capture");
  cups_->RemoveQueue("office");
  const struct {
    const char* why;
    std::string record;
  } cases[] = {
      {"raw data", JobRecordBytes("PCC=1|raw data", 0)},
      {"file", JobRecordBytes("zovPF:notes.txt|a file", 0)},
      {"PDF job", JobRecordBytes("zovPF:job.wpdf|x|y|A|0|3\n" + kOnePagePdf, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    app_->SetAnswer("/job", {.body = SingleJobContainer(c.record)});
    // Without a display the message goes to standard error and ends the run.
    const CommandResult run = RunJobCapturingErrors("/job");
    EXPECT_NE(run.error_text.find("No printer is installed in this machine. Nothing was printed."),
              std::string::npos)
        << run.error_text;
    EXPECT_EQ(run.error_text.find("lpr"), std::string::npos) << run.error_text;
  }
}

// A print command that fails is no longer silent: lpr's own words reach the user (here, without a
// display, standard error).
TEST_F(PrintRoad, RefusedLprIsReported) {
  CupsSandbox::ToolOrThrow({"cupsreject", "-r", "closed for the test", "office"});
  app_->SetAnswer("/job", {.body = SingleJobContainer(JobRecordBytes("data", 1, "office"))});
  const CommandResult run = RunJobCapturingErrors("/job");
  EXPECT_NE(run.error_text.find("The print command \"lpr\" failed."), std::string::npos) << run.error_text;
  EXPECT_NE(run.error_text.find("not accepting jobs"), std::string::npos) << run.error_text;
  EXPECT_TRUE(cups_->JobIds("office").empty());
}

}  // namespace
}  // namespace zovk::testing
