/*
 * Exercises ScopedFileLock and UserCacheDirectory in a scratch directory, with HOME and
 * XDG_CACHE_HOME put back after each test by ScopedEnv. The lock test uses a forked child and two
 * pipes to show that a second holder blocks until the first holder's scope ends. Lock paths that
 * are symlinks throw FileError and create nothing. The cache tests cover how the directory is
 * chosen from the environment, the 0700 modes of what gets created, and the refusal of links or
 * foreign owners below the base.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/temp_files.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

namespace fs = std::filesystem;

// A uid other than root's, used as a foreign owner in the root-only cases.
constexpr uid_t kNobody = 65534;

class LockAndCache : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_{"zovk-lock"};
  testing::ScopedEnv home_{"HOME"};
  testing::ScopedEnv cache_home_{"XDG_CACHE_HOME"};
  std::string dir_ = scratch_.path();
};

// True when `fd` becomes readable within `ms`.
bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // poll returns 1 when the single descriptor has an event; a timeout (0) or an error (-1) gives
  // false.
  return ::poll(&p, 1, ms) == 1;
}

TEST_F(LockAndCache, SecondHolderWaitsUntilTheFirstReleases) {
  const std::string path = dir_ + "/convert.lock";
  int go[2];
  int got[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(got), 0);
  // The second holder is forked before the first lock exists, so it shares none of its descriptors.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = 0;
    // The child waits for the parent's go byte, then blocks in the lock constructor until the
    // parent releases its lock. The exit codes 4, 2 and 3 tell apart a failed read, a failed write
    // and a thrown exception.
    int code = ::read(go[0], &c, 1) == 1 ? 0 : 4;
    try {
      ScopedFileLock second(path);
      if (::write(got[1], "L", 1) != 1) code = 2;
    } catch (...) {
      code = 3;
    }
    ::_exit(code);
  }
  ::close(go[0]);
  ::close(got[1]);
  {
    ScopedFileLock first(path);
    EXPECT_EQ(testing::FileMode(path), 0600u);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // No byte from the child within 300 ms is taken to mean the child is blocked on the lock.
    EXPECT_FALSE(Readable(got[0], 300)) << "the second holder got the lock while the first held it";
  }
  // Leaving the scope released the lock, so the child should report within 10 s.
  EXPECT_TRUE(Readable(got[0], 10000)) << "the second holder never got the lock";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(go[1]);
  ::close(got[0]);

  // Released: another open of the file locks at once.
  const int fd = ::open(path.c_str(), O_RDWR);
  // LOCK_NB makes flock fail at once, rather than wait, if anything still held the lock.
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(LockAndCache, LockFileIsNeverALink) {
  std::ofstream(dir_ + "/target") << "keep";
  fs::create_symlink(dir_ + "/target", dir_ + "/link.lock");
  fs::create_symlink(dir_ + "/missing", dir_ + "/dangling.lock");
  EXPECT_THROW(ScopedFileLock(dir_ + "/link.lock"), FileError);
  EXPECT_THROW(ScopedFileLock(dir_ + "/dangling.lock"), FileError);
  // The refused open must not have created the dangling link's target.
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

TEST_F(LockAndCache, CacheDirectoryFromTheEnvironmentCreatedOwnerOnly) {
  const struct {
    const char* xdg;  // nullptr: unset
    std::string want;
  } cases[] = {
      {nullptr, dir_ + "/home/.cache/zovk4"},
      {"", dir_ + "/home/.cache/zovk4"},
      {"relative/cache", dir_ + "/home/.cache/zovk4"},
      {"ABS/x/y/", dir_ + "/x/y/zovk4"},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir_ + "/home");
    fs::remove_all(dir_ + "/x");
    fs::create_directory(dir_ + "/home");
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    if (!c.xdg) {
      unsetenv("XDG_CACHE_HOME");
    } else {
      const std::string xdg = c.xdg;
      // "ABS" is replaced by the scratch directory to make an absolute path; in the expected
      // result the trailing slash is not doubled.
      setenv("XDG_CACHE_HOME", xdg.starts_with("ABS") ? (dir_ + xdg.substr(3)).c_str() : xdg.c_str(), 1);
    }
    EXPECT_EQ(UserCacheDirectory(), c.want) << (c.xdg ? c.xdg : "(unset)");
    // Both the zovk4 directory and the parent created for it end up owner-only.
    EXPECT_EQ(testing::FileMode(c.want), 0700u);
    EXPECT_EQ(testing::FileMode(fs::path(c.want).parent_path()), 0700u);
    // Once the directory exists, a second call returns the same path.
    EXPECT_EQ(UserCacheDirectory(), c.want) << "second call";
  }
}

TEST_F(LockAndCache, CacheDirectoryOfAnotherUserOrALinkIsRefused) {
  setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
  fs::create_directory(dir_ + "/real");
  fs::create_directory_symlink(dir_ + "/real", dir_ + "/cache");
  // A symlinked base directory is followed; the refusals below apply only to zovk4 itself and to
  // its immediate parent.
  EXPECT_EQ(UserCacheDirectory(), dir_ + "/cache/zovk4") << "a linked cache base is the user's choice";

  fs::remove(dir_ + "/real/zovk4");
  fs::create_directory(dir_ + "/elsewhere");
  fs::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/real/zovk4");
  EXPECT_THROW(UserCacheDirectory(), FileError);

  // chown to another owner needs root, so the foreign-owner cases run only then.
  if (::geteuid() == 0) {
    fs::remove(dir_ + "/real/zovk4");
    fs::create_directory(dir_ + "/real/zovk4");
    ASSERT_EQ(::chown((dir_ + "/real/zovk4").c_str(), kNobody, kNobody), 0);
    EXPECT_THROW(UserCacheDirectory(), FileError);

    fs::remove(dir_ + "/real/zovk4");
    ASSERT_EQ(::chown((dir_ + "/real").c_str(), kNobody, kNobody), 0);
    EXPECT_THROW(UserCacheDirectory(), FileError);
    // The foreign-owned parent is refused before zovk4 is created inside it.
    EXPECT_FALSE(fs::exists(dir_ + "/real/zovk4"));
  }
}

}  // namespace
}  // namespace zovk
