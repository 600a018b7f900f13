// RunOffline: the program reaches no server, creates owner-only files, and still runs where no
// namespace can be made.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/posix_process.h"
#include "support/child_run.h"
#include "platform/unique_fd.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

namespace fs = std::filesystem;
using testing::RunInChild;

// A listening socket that no thread serves: the kernel completes each connection into the
// backlog. The test forks, and a thread of its own (an accepting listener) could hold a lock of
// the allocator in the child for good, as it did under AddressSanitizer.
class BacklogListener {
 public:
  BacklogListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (!fd_.valid() || ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_.get(), 16) != 0 || ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(a.sin_port);
  }
  int Port() const { return port_; }
  // The connections made so far; each is counted once.
  size_t Accepted() {
    for (;;) {
      const UniqueFd c(::accept4(fd_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!c.valid()) break;
      ++accepted_;
    }
    return accepted_;
  }

 private:
  UniqueFd fd_;
  int port_ = 0;
  size_t accepted_ = 0;
};

// Tries the listener, shows the umask and the user, creates `file`; returns what the run left.
std::string Probe(CommandResult (ProcessRunner::*run)(const std::vector<std::string>&), int port,
                  const std::string& file) {
  PosixProcessRunner runner;
  const CommandResult r = (runner.*run)(
      {"bash", "-c",
       "{ if (exec 3<>/dev/tcp/127.0.0.1/$2) 2>/dev/null; then echo reached; else echo unreachable; fi; "
       "umask; id -u; } >&2; : > \"$1\"; exit 7",
       "bash", file, std::to_string(port)});
  struct stat st {};
  const bool made = ::stat(file.c_str(), &st) == 0;
  // Standard output is thrown away: the script answers on standard error.
  std::string out = std::to_string(r.status) + " " + r.error_text;
  out += made ? (st.st_uid == ::geteuid() ? "own " : "other ") + std::to_string(st.st_mode & 0777) : "none";
  return out;
}

TEST(RunOffline, ReachesNoServerAndCreatesOwnerOnlyFiles) {
  ZOVK_REQUIRE_TOOLS("bash");
  const testing::ScratchDir scratch("zovk-offline");
  fs::permissions(scratch.path(), fs::perms::all);  // so that "nobody" may create its file there
  BacklogListener listener;
  const int port = listener.Port();
  const std::string file = scratch.path() + "/made";
  const auto offline = &ProcessRunner::RunOffline;
  const auto online = &ProcessRunner::RunCommand;
  const struct {
    const char* how;
    std::function<void()> setup;
    CommandResult (ProcessRunner::*run)(const std::vector<std::string>&);
    std::string reach;
    std::string umask;
    int mode;
  } cases[] = {
      {"offline", [] {}, offline, "unreachable", "0077", 0600},
      {"offline as a user without privileges", [] { testing::BecomeNobodyIfRoot(); }, offline, "unreachable",
       "0077", 0600},
      // The user namespace is made, but its ids cannot be mapped: the program runs without it.
      {"offline where the namespace cannot be set up", [] { testing::BecomeNobodyIfRoot(false); }, offline,
       ::geteuid() == 0 ? "reached" : "unreachable", "0077", 0600},
      // Where no namespace can be made the program still runs, with the network.
      {"offline without namespaces", testing::ForbidNamespaces, offline, "reached", "0077", 0600},
      {"offline as a user without privileges and without namespaces",
       [] {
         testing::BecomeNobodyIfRoot();
         testing::ForbidNamespaces();
       },
       offline, "reached", "0077", 0600},
      {"a plain command", [] { ::umask(022); }, online, "reached", "0022", 0644},
  };
  size_t expected_connections = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove(file);
    const std::string out = RunInChild([&] {
      c.setup();
      return std::to_string(::geteuid()) + "|" + Probe(c.run, port, file);
    });
    const std::string uid = out.substr(0, out.find('|'));
    EXPECT_EQ(out.substr(out.find('|') + 1),
              "7 " + c.reach + "\n" + c.umask + "\n" + uid + "\nown " + std::to_string(c.mode));
    if (c.reach == "reached") ++expected_connections;
    // The child's connect had completed before it returned.
    EXPECT_EQ(listener.Accepted(), expected_connections);
  }
}

TEST(RunOffline, StatusAndStandardErrorAsRunCommandGivesThem) {
  const struct {
    std::vector<std::string> argv;
    int status;
    std::string error_text;
  } cases[] = {
      {{"sh", "-c", "echo x >&2; echo to-stdout; exit 3"}, 3, "x\n"},
      {{"sh", "-c", "kill -TERM $$"}, 128 + 15, ""},
      {{"sh", "-c", "printf %s \"$1\" >&2", "sh", "$(id) a b"}, 0, "$(id) a b"},
      {{"zovk-no-such-program"}, 127, "zovk-no-such-program: No such file or directory"},
      {{}, 127, "No program to run"},
  };
  PosixProcessRunner runner;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv.back());
    const CommandResult r = runner.RunOffline(c.argv);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error_text, c.error_text);
  }
}

}  // namespace
}  // namespace zovk
