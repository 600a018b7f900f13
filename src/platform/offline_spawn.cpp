#include "platform/offline_spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

extern char** environ;

namespace zovk {
namespace {

// What a child that did not reach its program reports through its close-on-exec pipe.
struct ChildFailure {
  bool in_namespace = false;  // the user namespace was made but could not be set up
  int error = 0;
};

// Prepared before fork: the child only makes system calls.
struct IdMaps {
  std::string uid = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1\n";
  std::string gid = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1\n";
};

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

// Root may make a network namespace alone; any other user makes a user namespace with it, in
// which it keeps its own ids. False only when the user namespace exists but cannot be set up.
bool LeaveNetwork(const IdMaps& maps) {
  if (::unshare(CLONE_NEWNET) == 0) return true;
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return true;
  return WriteProcFile("/proc/self/uid_map", maps.uid) && WriteProcFile("/proc/self/setgroups", "deny") &&
         WriteProcFile("/proc/self/gid_map", maps.gid);
}

[[noreturn]] void ChildFails(int report_fd, bool in_namespace) {
  const ChildFailure failure{in_namespace, errno};
  [[maybe_unused]] const ssize_t n = ::write(report_fd, &failure, sizeof failure);
  ::_exit(127);
}

[[noreturn]] void RunChild(char* const* argv, int stderr_fd, int report_fd, bool offline,
                           const IdMaps& maps) {
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || ::dup2(null_fd, STDOUT_FILENO) < 0 || ::dup2(stderr_fd, STDERR_FILENO) < 0) {
    ChildFails(report_fd, false);
  }
  ::umask(077);
  if (offline && !LeaveNetwork(maps)) ChildFails(report_fd, true);
  ::execvp(argv[0], argv);
  ChildFails(report_fd, false);
}

// One child; its failure before exec, if any, is read back once exec has closed the pipe.
pid_t Start(char* const* argv, int stderr_fd, bool offline, const IdMaps& maps, ChildFailure& failure) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -errno;
  UniqueFd report_read(fds[0]);
  UniqueFd report_write(fds[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return -errno;
  if (pid == 0) RunChild(argv, stderr_fd, report_write.get(), offline, maps);
  report_write.reset();
  ssize_t n = 0;
  do {
    n = ::read(report_read.get(), &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof failure)) return pid;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -(failure.error != 0 ? failure.error : ECHILD);
}

}  // namespace

pid_t SpawnOffline(const std::vector<std::string>& argv, int stderr_fd) {
  std::vector<char*> ptrs;
  for (const std::string& a : argv) ptrs.push_back(const_cast<char*>(a.c_str()));
  ptrs.push_back(nullptr);
  const IdMaps maps;
  ChildFailure failure;
  const pid_t pid = Start(ptrs.data(), stderr_fd, true, maps, failure);
  if (pid > 0 || !failure.in_namespace) return pid;
  // Where the namespace cannot be set up the program runs as it would without one.
  failure = {};
  return Start(ptrs.data(), stderr_fd, false, maps, failure);
}

}  // namespace zovk
