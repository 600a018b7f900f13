// Single files, groups and PDF jobs printed by the job printer with the real "lpr" into a private
// cupsd: the bytes CUPS captured and the job attributes it recorded. The printer object is a
// recording fake that names the sandbox queues; everything "lpr" does is real.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "platform/posix_process.h"
#include "printing/job_printer.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/sample_files.h"
#include "support/zip_maker.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;

const std::string& kPdf = kOnePagePdf;
const std::string kPostScript =
    "%!PS-Adobe-3.0\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (ps) show\nshowpage\n";
const std::string kText = "plain text\nsecond line\n";

// Queues: "capture" (the default), "lab" and "held" (stopped: jobs stay pending).
class FileJobsCups : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    ZOVK_REQUIRE_TOOLS("python3", "lpr");
    cups_ = std::make_unique<CupsSandbox>();
    for (const char* q : {"capture", "lab", "held"}) cups_->AddCaptureQueue(q);
    cups_->StopQueue("held");
    cups_->SetDefault("capture");
    temp_ = cups_->Dir() + "/jobtemp";
    fs::create_directory(temp_);
    ::setenv("TEMP", temp_.c_str(), 1);
    printer_ = std::make_unique<FakePrinter>(std::vector<std::string>{"capture", "lab", "held"});
    printer_->SetPrinterIndex(-1);  // as the record's printer kind would
    jobs_ = std::make_unique<JobPrinter>(fp_.ui, *printer_, fp_.pictures, fp_.sockets, processes_, fp_.run, fp_.files);
  }
  void TearDown() override {
    jobs_.reset();
    cups_.reset();
    ::unsetenv("TEMP");
  }

  std::vector<std::string> Messages() const { return fp_.ui.Texts(); }
  CupsSandbox::CapturedJob OnlyJob(const std::string& queue) { return cups_->OnlyCapture(queue); }
  static std::string Single(const std::string& name, const std::string& data) {
    return "zovPF:" + name + "|" + data;
  }

  std::unique_ptr<CupsSandbox> cups_;
  std::string temp_;
  FakePlatform fp_;
  PosixProcessRunner processes_;
  std::unique_ptr<FakePrinter> printer_;
  std::unique_ptr<JobPrinter> jobs_;
};

TEST_F(FileJobsCups, PdfPostScriptAndTextFilesReachCupsUnchanged) {
  const struct {
    std::string name;
    std::string data;
    int copies;
    std::string format;
  } cases[] = {
      {"reportPFC=2.pdf", kPdf, 2, "application/pdf"},
      {"page.ps", kPostScript, 1, "application/postscript"},
      {"notes PFC=3.txt", kText, 3, "text/plain"},
  };
  printer_->SetPrinterIndex(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = cups_->JobIds("lab").size();
    jobs_->PrintSingleFile(Single(c.name, c.data));
    const auto ids = cups_->JobIds("lab");
    ASSERT_EQ(ids.size(), before + 1);
    const auto job = cups_->WaitForCapture("lab", ids.back());
    EXPECT_EQ(job.bytes, c.data);
    EXPECT_EQ(job.copies, c.copies);
    const auto attrs = cups_->JobAttributes(job.id, {"copies", "document-format"});
    EXPECT_EQ(attrs.at("document-format"), c.format);
  }
  EXPECT_TRUE(cups_->JobIds("capture").empty());
  EXPECT_TRUE(Messages().empty());
  // The files stay in the run's job directory, owner-only, under their cleaned names.
  for (const char* name : {"report.pdf", "page.ps", "notes .txt"}) {
    struct stat st {};
    ASSERT_EQ(::lstat((fp_.files.Directory() + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(FileJobsCups, PdfJobOptionsAsCupsRecordsThem) {
  jobs_->JobPaperName = "A4";
  jobs_->JobTrayName = "Tray2";
  jobs_->PrintSingleFile(Single("docPFC=3.wpdf", "x|y|1-3,5|1|3\n" + kPdf));
  const auto job = OnlyJob("capture");
  EXPECT_EQ(job.bytes, kPdf);
  EXPECT_EQ(job.copies, 3);
  const auto attrs = cups_->JobAttributes(
      job.id, {"copies", "media", "page-ranges", "outputorder", "orientation-requested", "fit-to-page"});
  EXPECT_EQ(attrs.at("copies"), "3");
  EXPECT_EQ(attrs.at("media"), "A4,Tray2");
  EXPECT_EQ(attrs.at("page-ranges"), "1-3,5-5");
  EXPECT_EQ(attrs.at("outputorder"), "reverse");
  EXPECT_EQ(attrs.at("orientation-requested"), "landscape");
  EXPECT_EQ(attrs.at("fit-to-page"), "true");
  // The job file stays; its PDF part is gone once "lpr" has taken it.
  EXPECT_TRUE(fs::exists(fp_.files.Directory() + "/doc.wpdf"));
  EXPECT_FALSE(fs::exists(fp_.files.Directory() + "/doc.wpdf.pdf"));
  EXPECT_TRUE(Messages().empty());
}

// Tray, paper and page ranges come from the page. Whatever they hold, CUPS records each as the
// value of its one option: the job is not held, renamed, multiplied, bannered or laid out 4-up,
// and it has no attribute that a plain job of the same kind lacks.
TEST_F(FileJobsCups, PageTextsNeverBecomeJobOptionsOfTheirOwn) {
  const std::vector<std::string> guarded = {"job-hold-until", "job-name",     "copies",   "job-sheets",
                                            "number-up",      "job-priority", "job-state"};
  const auto print = [&](const std::string& paper, const std::string& tray, const std::string& ranges) {
    jobs_->JobPaperName = paper;
    jobs_->JobTrayName = tray;
    jobs_->PrintSingleFile(Single("page.wpdf", "x|y|" + ranges + "|2|-1\n" + kPdf));
    const int id = cups_->JobIds("capture").back();
    EXPECT_NO_THROW(cups_->WaitForJob(id, 3000));  // a held job never ends
    return cups_->JobAttributes(id, {"all"});
  };
  const auto names = [](const std::map<std::string, std::string>& attrs) {
    std::vector<std::string> out;
    for (const auto& [name, value] : attrs) out.push_back(name);
    return out;
  };
  const auto plain = print("A4", "Tray2", "1");
  ASSERT_EQ(plain.at("job-state"), "completed");
  EXPECT_EQ(plain.at("media"), "A4,Tray2");

  const struct {
    const char* why;
    std::string paper, tray, ranges;
    std::string media;  // as ippAttributeString writes it: values joined by ",", \ and " escaped
    std::string ranges_seen;
  } cases[] = {
      {"tray", "", "Tray2 job-hold-until=indefinite job-name=spoofed", "1",
       "Tray2 job-hold-until=indefinite job-name=spoofed", "1-1"},
      {"paper", "A4 job-sheets=confidential,secret number-up=4", "Tray2", "1",
       "A4 job-sheets=confidential,secret number-up=4,Tray2", "1-1"},
      // CUPS reads the range's leading number; the rest stays inside the one value.
      {"page ranges", "A4", "Tray2", "1 copies=9999 job-priority=100", "A4,Tray2", "1-1"},
      {"quotes, backslashes and other scripts", "it's \"\xE7\xBA\xB8\" job-name=x",
       "\\\xD9\x88\xD8\xB1\xD9\x82 e\xCC\x81\tjob-priority=1", "1",
       "it's \\\"\xE7\xBA\xB8\\\" job-name=x,\\\\\xD9\x88\xD8\xB1\xD9\x82 e\xCC\x81\tjob-priority=1", "1-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto attrs = print(c.paper, c.tray, c.ranges);
    EXPECT_EQ(attrs.at("media"), c.media);
    EXPECT_EQ(attrs.at("page-ranges"), c.ranges_seen);
    for (const std::string& name : guarded) {
      SCOPED_TRACE(name);
      EXPECT_EQ(attrs.count(name) ? attrs.at(name) : "(none)", plain.count(name) ? plain.at(name) : "(none)");
    }
    EXPECT_EQ(names(attrs), names(plain));
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FileJobsCups, CustomPaperAndReversePortrait) {
  jobs_->JobPaperName = "PW=8.5PH=11";
  jobs_->PrintSingleFile(Single("c.wpdf", "x|y|A|0|2\n" + kPdf));
  const auto job = OnlyJob("capture");
  const auto attrs = cups_->JobAttributes(job.id, {"media", "page-ranges", "orientation-requested"});
  EXPECT_EQ(attrs.at("media"), "Custom.612x792");
  EXPECT_EQ(attrs.count("page-ranges"), 0u);
  EXPECT_EQ(attrs.at("orientation-requested"), "reverse-portrait");
}

TEST_F(FileJobsCups, FailedLprIsShownWithItsOwnWordsAndThePdfStays) {
  // CUPS refuses a descending page range; lpr says so and exits 1.
  jobs_->PrintSingleFile(Single("bad.wpdf", "x|y|5-1|0|0\n" + kPdf));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("lpr"), std::string::npos) << Messages()[0];
  EXPECT_NE(Messages()[0].find("page-ranges"), std::string::npos) << Messages()[0];
  EXPECT_EQ(fp_.ui.messages[0].caption, "Quillora Error");
  EXPECT_TRUE(fs::exists(fp_.files.Directory() + "/bad.wpdf.pdf"));
  EXPECT_TRUE(cups_->JobIds("capture").empty());

  // A queue that accepts no jobs: the box carries lpr's error text.
  CupsSandbox::ToolOrThrow({"cupsreject", "lab"});
  printer_->SetPrinterIndex(1);
  jobs_->PrintSingleFile(Single("refused.pdf", kPdf));
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[1].find("not accepting jobs"), std::string::npos) << Messages()[1];
}

TEST_F(FileJobsCups, ZeroCopiesPrintNothingAndSayNothing) {
  jobs_->PrintSingleFile(Single("nonePFC=0.pdf", kPdf));
  jobs_->PrintSingleFile(Single("nonePFC=0.wpdf", "x|y|A|0|0\n" + kPdf));
  EXPECT_TRUE(cups_->JobIds("capture").empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(fs::exists(fp_.files.Directory() + "/none.wpdf.pdf"));
}

TEST_F(FileJobsCups, StoppedQueueKeepsTheJobWithItsCopies) {
  printer_->SetPrinterIndex(2);
  jobs_->PrintSingleFile(Single("waitPFC=9999.txt", kText));
  const auto ids = cups_->JobIds("held");
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(cups_->JobAttributes(ids[0], {"copies"}).at("copies"), "9999");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FileJobsCups, GroupPrintsInNameOrderOnTheNamedPrinters) {
  const ScratchDir src("zovk-group-src");
  const std::string pdf_file = src.path() + "/p.pdf";
  std::ofstream(pdf_file, std::ios::binary) << kPdf;
  jobs_->PrintFileGroup("zovPFG:" + ZipBytes({
                                        File("c.txt", "third"),
                                        FromFile("B_PRINT_TO_labPFC=2.pdf", pdf_file),
                                        File("a.txt", "first"),
                                        File("d_PRINT_TO_Default.txt", "fourth"),
                                    }));
  EXPECT_TRUE(Messages().empty());
  const auto on_capture = cups_->JobIds("capture");
  ASSERT_EQ(on_capture.size(), 2u);
  EXPECT_EQ(cups_->WaitForCapture("capture", on_capture[0]).bytes, "first");
  EXPECT_EQ(cups_->WaitForCapture("capture", on_capture[1]).bytes, "fourth");
  const auto lab = cups_->JobIds("lab");
  ASSERT_EQ(lab.size(), 2u);  // B on lab, then c stays on lab
  const auto b = cups_->WaitForCapture("lab", lab[0]);
  EXPECT_EQ(b.bytes, kPdf);
  EXPECT_EQ(b.copies, 2);
  EXPECT_EQ(cups_->WaitForCapture("lab", lab[1]).bytes, "third");
  EXPECT_LT(lab[1], on_capture[1]);
}

TEST_F(FileJobsCups, GroupNamingAMissingPrinterStopsThere) {
  jobs_->PrintFileGroup("zovPFG:" + ZipBytes({
                                        File("1.txt", "printed"),
                                        File("2_PRINT_TO_nowhere.txt", "not printed"),
                                        File("3.txt", "not printed"),
                                    }));
  EXPECT_EQ(
      Messages(),
      std::vector<std::string>{
          "The specified printer name \"nowhere\" does not exist or is not installed in this machine."});
  EXPECT_TRUE(fp_.run.Terminating());
  EXPECT_EQ(OnlyJob("capture").bytes, "printed");
}

}  // namespace
}  // namespace zovk::testing
