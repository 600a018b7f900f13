/*
 * Tests JobFiles. A run makes one private directory under TEMP on first use, writes job files only
 * inside it, and charges files and unpacked bytes against one budget. The fixture points TEMP at a
 * scratch directory, so each test sees exactly what a run creates.
 */
#include "platform/job_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/sandbox.h"

namespace zovk {
namespace {

namespace fs = std::filesystem;

class JobFilesTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{"zovk-jobfiles"};
  // Declared after scratch_ so the path exists when TEMP is set. Members are destroyed in reverse
  // order, so TEMP is restored before the scratch directory goes.
  testing::ScopedEnv temp_{"TEMP", scratch_.path()};
};

TEST_F(JobFilesTest, OnePrivateDirectoryPerRunMadeOnFirstUse) {
  JobFiles run;
  EXPECT_TRUE(fs::is_empty(scratch_.path()));  // a run that writes nothing makes nothing

  const std::string dir = run.Directory();
  // The name is the scratch path, a fixed prefix and six letters or digits, so two runs get
  // different directories.
  EXPECT_TRUE(std::regex_match(dir, std::regex(scratch_.path() + "/zovk4-[A-Za-z0-9]{6}"))) << dir;
  EXPECT_EQ(testing::FileMode(dir), 0700u);
  EXPECT_EQ(run.Directory(), dir);

  const std::string path = run.SaveBytesToTempFile("report.pdf", "data");
  EXPECT_EQ(path, dir + "/report.pdf");
  EXPECT_EQ(testing::FileMode(path), 0600u);
  EXPECT_EQ(testing::ReadFileText(path), "data");

  JobFiles other;  // the next run
  EXPECT_NE(other.Directory(), dir);
  other.SaveBytesToTempFile("report.pdf", "other");
  // A second run's file of the same name lands in its own directory and leaves the first run's
  // bytes alone.
  EXPECT_EQ(testing::ReadFileText(path), "data");
}

TEST_F(JobFilesTest, NamesStayInsideTheDirectory) {
  JobFiles run;
  for (const char* name : {"", ".", "..", "a/b", "../x", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(run.SaveBytesToTempFile(name, "x"), FileError);
  }
  for (const std::string& path : {scratch_.path() + "/x", run.Directory() + "/../x", run.Directory() + "x/y",
                                 run.Directory() + "/a/../../x"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(run.SaveInside(path, "x"), FileError);
  }
  fs::create_directory(run.Directory() + "/g.dir");
  run.SaveInside(run.Directory() + "/g.dir/job.wpdf.pdf", "pdf");
  EXPECT_EQ(testing::ReadFileText(run.Directory() + "/g.dir/job.wpdf.pdf"), "pdf");
  EXPECT_EQ(fs::directory_iterator(scratch_.path())->path(), run.Directory());
  // Only the one successful save counted against the default 10000-file budget; each refused name
  // or path threw before taking a file.
  EXPECT_EQ(run.FilesLeft(), 9999u);  // refused names took nothing
}

TEST_F(JobFilesTest, OneBudgetOfFilesAndUnpackedBytes) {
  // Limits of 100 unpacked bytes and 3 files: one save plus TakeFiles(2) use all three.
  JobFiles run({}, JobFileLimits{.unpacked_bytes = 100, .files = 3});
  run.SaveBytesToTempFile("1", "");
  run.TakeFiles(2);
  EXPECT_EQ(run.FilesLeft(), 0u);
  EXPECT_THROW(run.SaveBytesToTempFile("4", ""), JobBudgetError);
  EXPECT_FALSE(fs::exists(run.Directory() + "/4"));
  try {
    run.TakeFiles(1);
    ADD_FAILURE() << "no error";
  } catch (const JobBudgetError& e) {
    EXPECT_STREQ(e.what(),
                 "The print job needs more than the limit of 3 job files in one run. The rest of the print "
                 "job was not printed.");
  }

  run.TakeUnpackedBytes(60);
  // 60 taken leaves 40, so a request for 41 fails.
  EXPECT_THROW(run.TakeUnpackedBytes(41), JobBudgetError);
  EXPECT_EQ(run.UnpackedBytesLeft(), 40u);  // a refusal takes nothing
  run.TakeUnpackedBytes(40);
  EXPECT_EQ(run.UnpackedBytesLeft(), 0u);
}

TEST_F(JobFilesTest, TheLimitsAreAGibibyteAndTenThousandFiles) {
  const JobFiles run;
  EXPECT_EQ(run.Limits().unpacked_bytes, std::uint64_t{1} << 30);
  EXPECT_EQ(run.Limits().files, 10000u);
}

TEST_F(JobFilesTest, ADirectoryThatCannotBeMadeIsAFileError) {
  // The run is given a base under a path that does not exist, so the first call that needs the
  // directory throws.
  JobFiles run(scratch_.path() + "/missing");
  EXPECT_THROW(run.Directory(), FileError);
  EXPECT_THROW(run.SaveBytesToTempFile("x", "x"), FileError);
}

}  // namespace
}  // namespace zovk
