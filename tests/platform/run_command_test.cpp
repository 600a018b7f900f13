#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/posix_process.h"
#include "platform/temp_files.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

TEST(RunCommand, StatusAndStandardErrorOfRealPrograms) {
  const testing::ScratchDir scratch("zovk-run");
  const std::string dir = scratch.path();
  const std::string not_executable = dir + "/plain-file";
  std::ofstream(not_executable) << "echo never\n";

  const struct {
    std::vector<std::string> argv;
    int status;
    std::string error_text;
  } cases[] = {
      {{"sh", "-c", "echo x >&2; exit 3"}, 3, "x\n"},
      {{"sh", "-c", "echo to-stdout; printf 'a\\0b' >&2"}, 0, std::string("a\0b", 3)},
      {{"true"}, 0, ""},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15, ""},
      // Arguments are data: no shell sees "$(id)" or the blank.
      {{"sh", "-c", "printf %s \"$1\" >&2; exit 1", "sh", "$(id) a b"}, 1, "$(id) a b"},
      {{"zovk-no-such-program"}, 127, "zovk-no-such-program: No such file or directory"},
      {{not_executable}, 127, not_executable + ": Permission denied"},
      {{}, 127, "No program to run"},
  };
  PosixProcessRunner runner;
  for (const auto& c : cases) {
    const CommandResult r = runner.RunCommand(c.argv);
    const std::string shown = c.argv.empty() ? "(empty)" : c.argv.back();
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.error_text, c.error_text) << shown;
    EXPECT_EQ(runner.Run(c.argv), c.status) << shown;
  }
  std::filesystem::remove_all(dir);
}

TEST(RunCommand, LargeOutputOnBothStreamsNeitherStallsNorGrowsTheText) {
  PosixProcessRunner runner;
  // 1 MB on stderr and on stdout, more than a pipe holds; the exit status comes after both.
  const CommandResult r = runner.RunCommand(
      {"sh", "-c", "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero; exit 5"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.error_text, std::string(kCommandErrorTextLimit, 'e'));
}

TEST(RunCommand, ProcessLeftBehindHoldingStandardErrorDoesNotHoldUpTheResult) {
  const testing::ScratchDir scratch("zovk-run");
  const std::string pid_file = scratch.path() + "/pid";
  PosixProcessRunner runner;
  // Waiting for the pipe to close would hold the result for the 30 s of the sleep; the pid file
  // read below shows the process still runs when the result is there.
  const CommandResult r = runner.RunCommand(
      {"sh", "-c", "sleep 30 >&2 & echo $! > \"$1\"; echo started >&2; exit 4", "sh", pid_file});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.error_text, "started\n");
  const pid_t left = static_cast<pid_t>(std::stol(ReadWholeFile(pid_file)));
  EXPECT_EQ(::kill(left, SIGTERM), 0);
}

}  // namespace
}  // namespace zovk
