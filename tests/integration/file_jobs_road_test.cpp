// Single files and file groups on the real binary: a "quilloraiv:" URL, the job container from the
// local web application, the files printed through "lpr" into the private cupsd.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/posix_process.h"
#include "support/cups_sandbox.h"
#include "support/job_records.h"
#include "support/sandbox.h"
#include "support/web_app.h"
#include "support/zip_maker.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

class FileJobsRoad : public ::testing::Test {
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
    temp_ = std::make_unique<ScratchDir>("zovk-files-road");
    ::setenv("TEMP", temp_->path().c_str(), 1);
    ::unsetenv("DISPLAY");  // a run that wanted a window would fail instead of waiting
  }
  void TearDown() override { ::unsetenv("TEMP"); }

  int RunJob(const std::string& path) {
    PosixProcessRunner runner;
    return runner.Run({binary_, "quilloraiv:" + app_->Url("http", path)});
  }
  std::vector<std::string> Captured(const std::string& queue) {
    std::vector<std::string> bytes;
    for (const int id : cups_->JobIds(queue)) bytes.push_back(cups_->WaitForCapture(queue, id).bytes);
    return bytes;
  }

  std::string binary_;
  std::unique_ptr<CupsSandbox> cups_;
  std::unique_ptr<WebApp> app_;
  std::unique_ptr<ScratchDir> temp_;
};

TEST_F(FileJobsRoad, SingleFilesAndAGroupFromOneContainer) {
  const std::vector<std::string> records{
      JobRecordBytes("zovPF:reportPFC=2.pdf|" + kPdf, 1, "office"),
      JobRecordBytes("zovPFG:" + ZipBytes({File("b.txt", "second"), File("A.txt", "first"),
                                           File("c_PRINT_TO_capture.txt", "third")}),
                     0),
      JobRecordBytes("zovPF:job.wpdf|x|y|A|0|3\n" + kPdf, 0),
  };
  app_->SetAnswer("/files", {.body = JobGroupContainer(records)});
  EXPECT_EQ(RunJob("/files?id=3"), 0);

  const auto office = cups_->JobIds("office");
  ASSERT_EQ(office.size(), 1u);
  const auto report = cups_->WaitForCapture("office", office[0]);
  EXPECT_EQ(report.bytes, kPdf);
  EXPECT_EQ(report.copies, 2);
  EXPECT_EQ(Captured("capture"), (std::vector<std::string>{"first", "second", "third", kPdf}));
  const auto pdf_job = cups_->JobIds("capture").back();
  EXPECT_EQ(cups_->JobAttributes(pdf_job, {"orientation-requested"}).at("orientation-requested"),
            "landscape");

  // What stays in the temporary directory: the files, the archive and its directory; not the
  // PDF part of the PDF job.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(temp_->path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  EXPECT_TRUE(names[0].starts_with("ZOVK4-"));
  EXPECT_EQ(names[1], names[0] + ".dir");
  EXPECT_EQ(names[2], "job.wpdf");
  EXPECT_EQ(names[3], "report.pdf");
}

}  // namespace
}  // namespace zovk::testing
