/*
 * Tests the owner-only file helpers. WriteOwnerOnlyFile must leave a regular file of the effective
 * user at mode 0600 holding only the new bytes, and refuse links, directories, FIFOs and other
 * users' files. MakeOwnerOnlyDirectory creates a directory or tightens it to 0700, but refuses
 * links, files, missing parents and other users' directories. ListDirectoryNames, ReadWholeFile
 * and MonotonicMilliseconds are checked on plain cases, and the fixture points TEMP at a scratch
 * directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/temp_files.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

namespace fs = std::filesystem;

// The owner given to files in the root-only cases.
constexpr uid_t kNobody = 65534;

class OwnerOnlyFiles : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  // Creates or truncates the file, closes it at the end of the inner block, then sets the mode
  // exactly, because the mode the stream creates with is subject to the umask.
  void Write(const std::string& name, const std::string& text, unsigned mode) const {
    { std::ofstream(P(name), std::ios::binary) << text; }
    ASSERT_EQ(::chmod(P(name).c_str(), mode), 0);
  }

  testing::ScratchDir scratch_{"zovk-owner"};
  // Initialised from scratch_, so it must stay declared after it.
  std::string dir_ = scratch_.path();
  testing::ScopedEnv temp_{"TEMP", dir_};
};

TEST_F(OwnerOnlyFiles, NewAndExistingFilesEndOwnerOnlyWithOnlyTheNewBytes) {
  const std::string path = P("new.pdf");
  WriteOwnerOnlyFile(path, std::string("a\0b", 3));
  EXPECT_EQ(testing::FileMode(path), 0600u);
  EXPECT_EQ(testing::ReadFileText(path), std::string("a\0b", 3));

  // An earlier file of ours, readable by all and longer than the new content.
  Write("old.wpdf", "a much longer earlier content", 0644);
  // The longer earlier content must be truncated, not just overwritten at the start, and the
  // existing 0644 mode must be narrowed.
  WriteOwnerOnlyFile(P("old.wpdf"), "short");
  EXPECT_EQ(testing::FileMode(P("old.wpdf")), 0600u);
  EXPECT_EQ(testing::ReadFileText(P("old.wpdf")), "short");

  // The full-path form, as used for the PDF part beside a job file.
  Write("job.wpdf.pdf", "previous", 0666);
  WriteOwnerOnlyFile(P("job.wpdf") + ".pdf", "");
  EXPECT_EQ(testing::FileMode(P("job.wpdf.pdf")), 0600u);
  EXPECT_EQ(testing::ReadFileText(P("job.wpdf.pdf")), "");
}

TEST_F(OwnerOnlyFiles, WriteRefusesWhatIsNotAFileOfOurs) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void()> plant;  // puts something under the name "job"
    std::function<void()> check;  // what must be unchanged afterwards
    bool needs_root = false;      // chown to another user
  } cases[] = {
      {"symbolic link to our file",
       [&] {
         Write("target", "keep", 0600);
         ASSERT_EQ(::symlink(P("target").c_str(), P("job").c_str()), 0);
       },
       [&] { EXPECT_EQ(testing::ReadFileText(P("target")), "keep"); }},
      {"dangling symbolic link",
       [&] { ASSERT_EQ(::symlink(P("created-through-link").c_str(), P("job").c_str()), 0); },
       [&] { EXPECT_FALSE(fs::exists(fs::symlink_status(P("created-through-link")))); }},
      {"directory", [&] { ASSERT_EQ(::mkdir(P("job").c_str(), 0700), 0); },
       [&] { EXPECT_TRUE(fs::is_directory(P("job"))); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(P("job").c_str(), 0600), 0); },
       [&] { EXPECT_TRUE(fs::is_fifo(P("job"))); }},
      {"another user's file",
       [&] {
         Write("job", "theirs", 0644);
         ASSERT_EQ(::chown(P("job").c_str(), kNobody, kNobody), 0);
       },
       [&] {
         EXPECT_EQ(testing::ReadFileText(P("job")), "theirs");
         EXPECT_EQ(testing::FileMode(P("job")), 0644u);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // chown to another owner needs root, so those cases are skipped for other users.
    if (c.needs_root && !root) continue;
    // Each case starts from an empty directory, so the previous case's "job" entry cannot
    // interfere.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.plant();
    // The following check shows nothing was followed or altered. The link target keeps its text,
    // nothing appears at the dangling target, and the other user's file keeps its text and mode.
    EXPECT_THROW(WriteOwnerOnlyFile(P("job"), "evil"), FileError);
    c.check();
  }
}

TEST_F(OwnerOnlyFiles, WriteIntoMissingDirectoryRaisesWithThePath) {
  try {
    WriteOwnerOnlyFile(P("missing/x.pdf"), "x");
    FAIL() << "no error";
  } catch (const FileError& e) {
    // Only requires that the message contain the full path, wherever it appears.
    EXPECT_NE(std::string(e.what()).find(P("missing/x.pdf")), std::string::npos) << e.what();
  }
}

TEST_F(OwnerOnlyFiles, DirectoryIsCreatedOrTightenedButNeverALinkOrAnotherUsers) {
  MakeOwnerOnlyDirectory(P("fresh"));
  EXPECT_TRUE(fs::is_directory(P("fresh")));
  EXPECT_EQ(testing::FileMode(P("fresh")), 0700u);

  ASSERT_EQ(::mkdir(P("open").c_str(), 0755), 0);
  MakeOwnerOnlyDirectory(P("open"));
  EXPECT_EQ(testing::FileMode(P("open")), 0700u);

  ASSERT_EQ(::mkdir(P("real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(P("real").c_str(), P("link").c_str()), 0);
  EXPECT_THROW(MakeOwnerOnlyDirectory(P("link")), FileError);
  // Going through the link must not tighten the real directory, which keeps 0755.
  EXPECT_EQ(testing::FileMode(P("real")), 0755u);

  Write("file", "x", 0600);
  EXPECT_THROW(MakeOwnerOnlyDirectory(P("file")), FileError);
  EXPECT_THROW(MakeOwnerOnlyDirectory(P("no/parent")), FileError);

  // Only root can hand a directory to another owner; for other users this case is not run.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mkdir(P("theirs").c_str(), 0755), 0);
    ASSERT_EQ(::chown(P("theirs").c_str(), kNobody, kNobody), 0);
    EXPECT_THROW(MakeOwnerOnlyDirectory(P("theirs")), FileError);
    EXPECT_EQ(testing::FileMode(P("theirs")), 0755u);
  }
}

TEST_F(OwnerOnlyFiles, ListingHasHiddenNamesAndSubdirectoriesButNotTheirContent) {
  Write(".hidden", "", 0600);
  Write("b.pdf", "", 0600);
  ASSERT_EQ(::mkdir(P("docs").c_str(), 0700), 0);
  { std::ofstream(P("docs/inner.pdf")) << "x"; }
  // The link is listed by its own name without its target being followed; docs appears but
  // inner.pdf does not.
  ASSERT_EQ(::symlink("/etc/passwd", P("link").c_str()), 0);
  std::vector<std::string> names = ListDirectoryNames(dir_);
  // Sorted first, so the listing's own order is not what is compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b.pdf", "docs", "link"}));

  ASSERT_EQ(::mkdir(P("empty").c_str(), 0700), 0);
  EXPECT_TRUE(ListDirectoryNames(P("empty")).empty());
  EXPECT_THROW(ListDirectoryNames(P("missing")), FileError);
}

TEST_F(OwnerOnlyFiles, ReadWholeFileKeepsEveryByte) {
  std::string data(200000, '\0');
  // Multiplying by 7, which is odd, makes every byte value occur, zero included, so a read that
  // stops at or translates any byte would fail.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  { std::ofstream(P("blob"), std::ios::binary) << data; }
  EXPECT_EQ(ReadWholeFile(P("blob")), data);
  Write("empty", "", 0600);
  EXPECT_EQ(ReadWholeFile(P("empty")), "");
  EXPECT_THROW(ReadWholeFile(P("missing")), FileError);
}

TEST(MonotonicMilliseconds, AdvancesInMilliseconds) {
  // Held against the steady clock read around it, so a machine that sleeps long cannot fail it.
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto before = std::chrono::steady_clock::now();
  const std::uint64_t a = MonotonicMilliseconds();
  std::this_thread::sleep_for(milliseconds(30));
  const std::uint64_t b = MonotonicMilliseconds();
  const auto after = std::chrono::steady_clock::now();
  // The +1 on the upper bound below allows for the two clocks crossing a millisecond edge at
  // different moments.
  EXPECT_GE(b - a, 30u);
  // milliseconds, not micro- or nanoseconds
  EXPECT_LE(b - a, static_cast<std::uint64_t>(duration_cast<milliseconds>(after - before).count()) + 1);
}

}  // namespace
}  // namespace zovk
