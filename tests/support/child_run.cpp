/*
 * Helpers for tests that need a separate process or reduced rights. RunInChild forks, runs a body
 * in the child and returns the string the child wrote back through a pipe. ForbidNamespaces
 * installs a seccomp filter that makes unshare fail with EPERM, and BecomeNobodyIfRoot moves a
 * root process to user and group 65534. Those two change the calling process permanently, so
 * calling them inside a RunInChild body keeps the change out of the test process.
 */
#include "support/child_run.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

#include "platform/posix_process.h"

namespace zovk::testing {

std::string RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  // O_CLOEXEC keeps the pipe ends from reaching programs the body might exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    try {
      out = body();
    } catch (const std::exception& e) {
      // Exceptions become the returned text, so the parent sees them as output rather than as a
      // failed child.
      out = std::string("exception: ") + e.what();
    }
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      // _exit skips atexit handlers and static destructors that the child inherited from the test
      // process.
      if (n <= 0) ::_exit(2);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent closes its own write end first, otherwise ReadUntilEnd would never see end of file.
  const std::string out = ReadUntilEnd(fds[0]);
  ::close(fds[0]);
  int status = 0;
  // Retries a wait interrupted by a signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal or a nonzero exit, such as 2 from a failed write, raises with whatever output
  // arrived.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child died: " + out);
  return out;
}

void ForbidNamespaces() {
  // Loads the system call number and compares it with unshare. A match returns EPERM, and anything
  // else is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // No-new-privileges must be set before an unprivileged process may install a filter. The filter
  // then stays for this process and its children.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) {
    throw std::runtime_error("cannot install the seccomp filter");
  }
}

void BecomeNobodyIfRoot(bool dumpable) {
  if (::geteuid() != 0) return;
  // Supplementary groups go first and the user ID goes last, because each earlier step needs root
  // rights that the final setresuid removes.
  if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
      ::setresuid(65534, 65534, 65534) != 0) {
    throw std::runtime_error("cannot become nobody");
  }
  // Changing credentials clears the dumpable flag, so it is set again only on request.
  if (dumpable && ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) throw std::runtime_error("cannot be dumpable");
}

}  // namespace zovk::testing
