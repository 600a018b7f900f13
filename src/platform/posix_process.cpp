/*
 * Runs external programs and collects what they print. RunCommand and RunOffline differ only in
 * how the child starts; each passes a start function to RunReadingStandardError, which hands it
 * the write end of a pipe for standard error, reads that pipe while watching for the exit, and
 * maps the wait status to an exit code. ReadToolOutput captures standard output instead and splits
 * it into lines.
 */
#include "platform/posix_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/offline_spawn.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace zovk {
namespace {

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> ptrs;
  ptrs.reserve(argv.size() + 1);
  for (const std::string& a : argv) ptrs.push_back(const_cast<char*>(a.c_str()));
  ptrs.push_back(nullptr);
  return ptrs;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

CommandResult PosixProcessRunner::RunCommand(const std::vector<std::string>& argv) {
  // Standard output goes to /dev/null and the pipe becomes standard error; a spawn failure comes
  // back as a negative error number, the same convention SpawnOffline uses.
  return RunReadingStandardError(argv, [&argv](int stderr_fd) -> pid_t {
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), stderr_fd, STDERR_FILENO);
    std::vector<char*> ptrs = ArgvPointers(argv);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, ptrs[0], actions.get(), nullptr, ptrs.data(), environ);
    return rc == 0 ? pid : -rc;
  });
}

CommandResult PosixProcessRunner::RunOffline(const std::vector<std::string>& argv) {
  return RunReadingStandardError(argv, [&argv](int stderr_fd) { return SpawnOffline(argv, stderr_fd); });
}

CommandResult PosixProcessRunner::RunReadingStandardError(const std::vector<std::string>& argv,
                                                          const std::function<pid_t(int)>& start) {
  if (argv.empty()) return {127, "No program to run"};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return {127, std::string("Unable to create a pipe: ") + std::strerror(errno)};
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  const pid_t pid = start(write_end.get());
  // The parent's copy of the write end must close, or the read loop would never see end of file
  // after the child exits.
  write_end.reset();
  if (pid < 0) return {127, argv[0] + ": " + std::strerror(-pid)};
  CommandResult result;
  // Read to the end even past the limit, so a talkative program never stalls on a full pipe. A
  // process the program left behind may keep the pipe open: once the program has exited, what is
  // left in the pipe is read and the rest is not waited for.
  char buf[65536];
  int status = 0;
  bool exited = false;
  size_t after_exit = 0;
  for (;;) {
    pollfd p{read_end.get(), POLLIN, 0};
    // While the child runs, poll waits at most 100 ms so the exit can be checked; after the exit
    // it only takes what is already there.
    const int ready = ::poll(&p, 1, exited ? 0 : 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) {
      const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
      if (n > 0) {
        // Text past kCommandErrorTextLimit is read and dropped: room is 0 at the limit, so nothing
        // more is appended.
        const size_t room = kCommandErrorTextLimit - result.error_text.size();
        result.error_text.append(buf, std::min(room, static_cast<size_t>(n)));
        // After the exit, more than 16 buffers (1 MiB) stop the reading of a pipe that a leftover
        // process keeps open.
        if (exited && (after_exit += static_cast<size_t>(n)) > sizeof buf * 16) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;  // end of the pipe, or an error reading it
    }
    // A quiet poll before the exit leads to a non-blocking waitpid; a quiet poll after it means
    // the pipe is drained.
    if (ready < 0 || exited) break;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) {
      exited = true;
    } else if (waited < 0 && errno != EINTR) {
      // A failed wait counts as an exit with status -1, which becomes 127 below.
      exited = true;
      status = -1;
    }
  }
  read_end.reset();
  // Reached when the pipe ended before the exit was seen, so this wait blocks.
  if (!exited) status = WaitFor(pid);
  if (status < 0) {
    result.status = 127;
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else {
    // A death by signal becomes 128 plus the signal number, as shells report it: SIGKILL (9) gives
    // 137.
    result.status = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  return result;
}

std::vector<std::string> PosixProcessRunner::ReadToolOutput(const std::vector<std::string>& argv) {
  if (argv.empty()) throw ProcessError("No program to run");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw ProcessError(std::string("Unable to create a pipe: ") + std::strerror(errno));
  }
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), fds[1], STDOUT_FILENO);
  // Standard error is not read; sending it to /dev/null means it can never fill a pipe.
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> ptrs = ArgvPointers(argv);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, ptrs[0], actions.get(), nullptr, ptrs.data(), environ);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    throw ProcessError("Failed to execute \"" + argv[0] + "\": " + std::strerror(rc));
  }
  const std::string out = ReadUntilEnd(fds[0]);
  ::close(fds[0]);
  // The status is not used; the wait only reaps the child.
  WaitFor(pid);
  return SplitLines(out);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break, a lone CR or LF each end a line, and a final break adds no empty
    // line: "a\r\nb\n" gives "a" and "b".
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::string ReadUntilEnd(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return out;
    }
  }
}

}  // namespace zovk
