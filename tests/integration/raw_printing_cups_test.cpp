// Raw data through "lpr" into a private cupsd, printed by the job printer on the real printer
// object: the bytes CUPS captured and the copies it recorded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/cups_printer.h"
#include "platform/posix_process.h"
#include "printing/job_printer.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/job_records.h"

namespace zovk::testing {
namespace {

// Queues: "capture" (the default), "office" (captured too), "held" (stopped, jobs stay pending).
class RawPrintingCups : public ::testing::Test {
 protected:
  // TEMP points into the sandbox so the zero-copies test can check that no job file was left.
  // printer_ has to exist before form_, which is built with a reference to it.
  void SetUp() override {
    ZOVK_REQUIRE_CUPSD();
    cups_ = std::make_unique<CupsSandbox>();
    cups_->AddCaptureQueue("capture");
    cups_->AddCaptureQueue("office");
    cups_->AddCaptureQueue("held");
    cups_->StopQueue("held");
    cups_->SetDefault("capture");
    temp_ = cups_->Dir() + "/jobtemp";
    std::filesystem::create_directory(temp_);
    ::setenv("TEMP", temp_.c_str(), 1);
    printer_ = std::make_unique<CupsPrinter>();
    form_ = std::make_unique<JobPrinter>(fp_.ui, *printer_, fp_.pictures, fp_.sockets, processes_, fp_.run, fp_.files);
  }
  // form_ holds a reference to printer_, so it is destroyed first and the sandbox last.
  void TearDown() override {
    form_.reset();
    printer_.reset();
    cups_.reset();
    ::unsetenv("TEMP");
  }

  std::vector<std::string> Messages() const { return fp_.ui.Texts(); }
  CupsSandbox::CapturedJob OnlyJob(const std::string& queue) { return cups_->OnlyCapture(queue); }

  std::unique_ptr<CupsSandbox> cups_;
  std::string temp_;
  FakePlatform fp_;
  PosixProcessRunner processes_;
  std::unique_ptr<CupsPrinter> printer_;
  std::unique_ptr<JobPrinter> form_;
};

// The explicit length of 28 keeps the bytes after the embedded "\0", which a plain C-string
// constructor would cut off.
const std::string kPrinterData("\x1b%-12345X@PJL\r\nRAW\0\x01\x02\xff bytes\x0c", 28);

// "PCC=3|" becomes three copies and is not part of the captured bytes. With 0 as the second
// argument, the named "office" is not used and the default queue takes the job.
TEST_F(RawPrintingCups, DefaultPrinterGetsTheBytesAndTheCopies) {
  form_->ProcessClientPrintJob(JobRecordBytes("PCC=3|" + kPrinterData, 0, "office|1"));
  const auto job = OnlyJob("capture");
  EXPECT_EQ(job.bytes, kPrinterData);
  EXPECT_EQ(job.copies, 3);
  EXPECT_EQ(cups_->JobAttributes(job.id, {"document-format"}).at("document-format"),
            "application/vnd.cups-raw");
  EXPECT_TRUE(cups_->JobIds("office").empty());
  EXPECT_TRUE(Messages().empty());
}

// "Office" differs from "office" only in case and falls back to the default queue. The tray and
// paper fields of a record are kept on the JobPrinter.
TEST_F(RawPrintingCups, NamedPrinterAndItsFallBack) {
  form_->ProcessClientPrintJob(JobRecordBytes("to office", 1, "office|0|Tray 2|A4"));
  form_->ProcessClientPrintJob(JobRecordBytes("case differs", 1, "Office|1"));
  EXPECT_EQ(OnlyJob("office").bytes, "to office");
  EXPECT_EQ(OnlyJob("capture").bytes, "case differs");
  EXPECT_EQ(form_->JobTrayName, "Tray 2");
  EXPECT_EQ(form_->JobPaperName, "A4");
  EXPECT_TRUE(Messages().empty());
}

// "007" is read as 7 copies. The stopped queue keeps the job pending, so nothing is captured.
TEST_F(RawPrintingCups, StoppedQueueHoldsTheJobWithItsCopies) {
  form_->ProcessClientPrintJob(JobRecordBytes("PCC=007|held data", 1, "held"));
  const auto ids = cups_->JobIds("held");
  ASSERT_EQ(ids.size(), 1u);
  const auto attrs = cups_->JobAttributes(ids[0], {"copies", "job-state", "document-format"});
  EXPECT_EQ(attrs.at("copies"), "7");
  EXPECT_EQ(attrs.at("job-state"), "pending");
  EXPECT_EQ(attrs.at("document-format"), "application/vnd.cups-raw");
  EXPECT_TRUE(cups_->Captured("held").empty());
}

// Three records as one job group hands them over: the refused middle one stops nothing.
TEST_F(RawPrintingCups, RefusedRecordBetweenTwoPrintedOnes) {
  // The unknown printer produces one message and sets terminating, yet the third record still
  // prints with its copies. The refused record's tray and paper stay in JobTrayName and
  // JobPaperName.
  form_->ProcessClientPrintJob(JobRecordBytes("first", 1, "office"));
  form_->ProcessClientPrintJob(JobRecordBytes("second", 1, "nosuch|0|Manual|Legal"));
  form_->ProcessClientPrintJob(JobRecordBytes("PCC=2|third", 0));
  EXPECT_EQ(Messages(),
            std::vector<std::string>{
                "The specified printer name \"nosuch\" does not exist or is not installed in this machine."});
  EXPECT_TRUE(fp_.run.Terminating());
  EXPECT_EQ(OnlyJob("office").bytes, "first");
  const auto third = OnlyJob("capture");
  EXPECT_EQ(third.bytes, "third");
  EXPECT_EQ(third.copies, 2);
  EXPECT_EQ(form_->JobTrayName, "Manual");
  EXPECT_EQ(form_->JobPaperName, "Legal");
}

TEST_F(RawPrintingCups, ZeroCopiesIsRefusedByLprSilently) {
  // Zero copies produce no job, no message and no termination, and nothing is left in TEMP.
  form_->ProcessClientPrintJob(JobRecordBytes("PCC=0|nothing", 0));
  EXPECT_TRUE(cups_->JobIds("capture").empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(fp_.run.Terminating());
  // No copies, no file: a page's thousands of such records write nothing.
  EXPECT_TRUE(std::filesystem::is_empty(temp_));
}

}  // namespace
}  // namespace zovk::testing
