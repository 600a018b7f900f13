/*
 * Checks the CupsSandbox helper on its own. A default capture queue and a stopped PPD queue each
 * get the same binary file through lpr. The capture queue must return the exact bytes and copy
 * count, and the stopped queue must hold its job pending with the submitted options and capture
 * nothing. Destroying the sandbox at the end of the inner block must remove its directory.
 */
#include "support/cups_sandbox.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

namespace zovk::testing {
namespace {

TEST(CupsSandbox, CapturesRawBytesCopiesAndJobAttributes) {
  ZOVK_REQUIRE_CUPSD();
  std::string dir;
  {
    CupsSandbox cups;
    dir = cups.Dir();
    cups.AddCaptureQueue("raw");
    cups.AddPpdQueue("held", "Held Printer", "Room 1");
    cups.StopQueue("held");
    cups.SetDefault("raw");
    EXPECT_EQ(CupsSandbox::ToolOrThrow({"lpstat", "-d"}), "system default destination: raw\n");

    // The length 29 is given explicitly because the literal holds a NUL byte, which would end a
    // plain C-string construction early.
    const std::string bytes("RAW\0\x01\x02\xff bytes \x1b%-12345X@PJL\r\n", 29);
    const std::string file = cups.Dir() + "/raw.bin";
    std::ofstream(file, std::ios::binary) << bytes;
    CupsSandbox::ToolOrThrow({"lpr", "-#3", "-Praw", "-o", "raw", file});
    CupsSandbox::ToolOrThrow({"lpr", "-#2", "-Pheld", "-o", "raw", "-o", "InputSlot=Tray2", file});

    const auto raw_ids = cups.JobIds("raw");
    ASSERT_EQ(raw_ids.size(), 1u);
    const auto job = cups.WaitForCapture("raw", raw_ids[0]);
    EXPECT_EQ(job.bytes, bytes);
    EXPECT_EQ(job.copies, 3);
    cups.WaitForJob(raw_ids[0]);

    const auto held_ids = cups.JobIds("held");
    ASSERT_EQ(held_ids.size(), 1u);
    const auto attrs =
        cups.JobAttributes(held_ids[0], {"copies", "InputSlot", "job-state", "document-format"});
    EXPECT_EQ(attrs.at("copies"), "2");
    EXPECT_EQ(attrs.at("InputSlot"), "Tray2");
    EXPECT_EQ(attrs.at("job-state"), "pending");
    EXPECT_EQ(attrs.at("document-format"), "application/vnd.cups-raw");
    EXPECT_TRUE(cups.Captured("held").empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace zovk::testing
