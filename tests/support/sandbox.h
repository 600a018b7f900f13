#pragma once

// Small pieces shared by the fixtures that start real servers for integration tests.

#include <sys/types.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zovk::testing {

// How long a wait for a server or the program under test lasts before it counts as a failure.
// Generous: a sanitizer build on a busy machine is slow, and a passing test never waits it out.
inline constexpr int kPatienceMs = 60000;

// CI=true: a missing tool or server is a failure, never a skip.
bool RunningUnderCi();

// The tools of `names` that are not found (on PATH or as given), joined by blanks; empty when all are there.
std::string MissingTools(std::initializer_list<std::string> names);

// In a test body or SetUp: skips (outside CI) or fails (under CI) when a tool is missing.
#define ZOVK_REQUIRE_TOOLS(...)                                                               \
  do {                                                                                        \
    const std::string zovk_missing_ = ::zovk::testing::MissingTools({__VA_ARGS__});           \
    if (!zovk_missing_.empty()) {                                                             \
      if (::zovk::testing::RunningUnderCi()) FAIL() << "missing under CI: " << zovk_missing_; \
      GTEST_SKIP() << "missing tools: " << zovk_missing_;                                     \
    }                                                                                         \
  } while (0)

// Sets (or, with nothing, unsets) an environment variable and restores it at the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  // Only restores the variable at the end of the scope, whatever the test sets meanwhile.
  explicit ScopedEnv(std::string name);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh directory under /tmp, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "zovk-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A child process that dies with the test process (PR_SET_PDEATHSIG) and is stopped by its pid.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (searched on PATH) with stdout and stderr appended to `log_path`.
  void Start(const std::vector<std::string>& argv, const std::string& log_path);
  // True while the child has not exited (reaps it when it has).
  bool Running();
  // SIGTERM, then SIGKILL after `grace_ms`; waits for it.
  void Stop(int grace_ms = 3000);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The permission bits of `path` itself (links not followed); 0 when it does not exist.
unsigned FileMode(const std::string& path);

// The whole file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);
// Waits until `path` exists, up to `timeout_ms`, while `child` runs.
bool WaitForFile(const std::string& path, ChildProcess& child, int timeout_ms);
// True when process `pid` itself holds a TCP socket listening on `port` (not just anyone: a port
// picked free and bound later may have been taken by another test in between).
bool ListensOn(pid_t pid, int port);
// The source tree's path of a file under tests/sandbox/.
std::string SandboxScript(const std::string& name);
// The running test program's own path, to run it again (in a namespace, in an X session).
std::string TestProgramPath();
// Runs the current test again inside a private X session (tests/sandbox/xsession.sh) and
// returns its exit status (77: no X session possible); -1 when already inside one.
int RunCurrentTestInXSession();

// At the top of a test that needs a display: the test body runs in its own X session.
#define ZOVK_IN_X_SESSION()                                                               \
  do {                                                                                    \
    const int zovk_rc_ = ::zovk::testing::RunCurrentTestInXSession();                     \
    if (zovk_rc_ == 77) {                                                                 \
      if (::zovk::testing::RunningUnderCi()) FAIL() << "no X session possible (CI=true)"; \
      GTEST_SKIP() << "Xvfb or dbus-run-session is missing";                              \
    }                                                                                     \
    if (zovk_rc_ >= 0) {                                                                  \
      EXPECT_EQ(zovk_rc_, 0) << "the run in the X session failed (its output is above)";  \
      return;                                                                             \
    }                                                                                     \
  } while (0)

// "/usr/bin/python3" when present, else "python3".
std::string Python3();

}  // namespace zovk::testing
