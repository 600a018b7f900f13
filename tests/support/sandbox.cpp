/*
 * Implements the helpers that integration fixtures use to find tools, scope environment variables,
 * make scratch directories, and start, poll and stop child servers. A fixture such as Proxy starts
 * a ChildProcess, waits with WaitForFile for a file the child writes, then confirms with ListensOn
 * that the child's own pid holds the listening socket, using /proc/<pid>/fd and /proc/net/tcp.
 * ChildProcess holds one pid at a time. Running and Stop both reap the child and reset pid_ to -1,
 * which allows another Start. RunCurrentTestInXSession reruns the test binary, filtered to the
 * current test, under a sandbox script.
 */
#include "support/sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/posix_process.h"

namespace zovk::testing {

namespace {

// A name with a slash is checked as a path. Otherwise each PATH entry is tried, using
// /usr/bin:/bin when PATH is unset, and then the sbin directories. Empty PATH entries are skipped,
// not taken as the current directory.
bool ToolFound(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  // Debian puts some daemons in sbin, which a plain user's PATH may lack.
  for (const char* sbin : {"/usr/sbin/", "/sbin/"}) {
    if (access((std::string(sbin) + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Keeps the order of `names`: for {"Xvfb", "tinyproxy"} with only tinyproxy missing the result is
// "tinyproxy", and with both missing it is "Xvfb tinyproxy".
std::string MissingTools(std::initializer_list<std::string> names) {
  std::string missing;
  for (const auto& name : names) {
    if (!ToolFound(name)) missing += (missing.empty() ? "" : " ") + name;
  }
  return missing;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // The prior value is captured before any change, so the destructor can put it back, or unset the
  // variable when it was absent.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::ScopedEnv(std::string name) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
}

ScopedEnv::~ScopedEnv() {
  // An absent old value unsets the variable, so a variable created inside the scope does not
  // outlive it.
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string templ = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp replaces the six X characters in place, so templ holds the created directory's path
  // afterwards.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

ChildProcess::~ChildProcess() { Stop(); }

void ChildProcess::Start(const std::vector<std::string>& argv, const std::string& log_path) {
  // One child per object: Stop, or a Running call that reaps the child, must reset pid_ before
  // another Start.
  if (pid_ > 0) throw std::logic_error("child already started");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The parent's pid is read before fork, so the child can detect a parent that died before
  // PR_SET_PDEATHSIG took effect; getppid then differs and the child exits at once.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // O_CLOEXEC closes these descriptors at exec, while their dup2 copies on 0, 1 and 2 stay open
    // for the new program. If the log cannot be opened, the child keeps the parent's stdout and
    // stderr.
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (null >= 0) dup2(null, 0);
    execvp(args[0], args.data());
    // _exit runs none of the forked test process's atexit handlers or stream flushes; 127 marks a
    // failed exec.
    _exit(127);
  }
  pid_ = pid;
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // With WNOHANG the call returns 0 while the child runs. Once the child is reaped, pid_ is
  // cleared so Stop skips the kill. A waitpid error (r < 0) still counts as running.
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void ChildProcess::Stop(int grace_ms) {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Polls every 10 ms. For example, the default 3000 ms gives a SIGTERM handler up to three
  // seconds before SIGKILL and a blocking wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  int status = 0;
  // A waitpid error (-1) also ends the loop, so a child already reaped elsewhere does not hang
  // here.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

unsigned FileMode(const std::string& path) {
  struct stat st {};
  // lstat reports the link itself. The mask 07777 keeps the setuid, setgid, sticky and rwx bits,
  // so a mode of 0100600 becomes 0600.
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened gives no characters, so the result is empty.
  text << in.rdbuf();
  return text.str();
}

bool WaitForFile(const std::string& path, ChildProcess& child, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  struct stat st {};
  while (std::chrono::steady_clock::now() < deadline) {
    // The file is checked before the child, so a file written just before the child exits still
    // counts.
    if (stat(path.c_str(), &st) == 0) return true;
    if (!child.Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool ListensOn(pid_t pid, int port) {
  // Socket inodes the process holds ...
  std::set<std::string> inodes;
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fd_dir, ec)) {
    std::error_code link_ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), link_ec).string();
    // The link text has the form socket:[12345]. substr(8, size - 9) strips the 8-character prefix
    // and the closing bracket, leaving 12345 to match the inode column of /proc/net/tcp.
    if (!link_ec && target.starts_with("socket:[")) inodes.insert(target.substr(8, target.size() - 9));
  }
  // ... and the listening TCP sockets of the system, by local port.
  std::ifstream tcp("/proc/net/tcp");
  // Only the IPv4 table is read, so a socket listening only over IPv6 is not found.
  std::string line;
  std::getline(tcp, line);  // header
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    // Only the first ten whitespace-separated columns are read; the tenth is the socket inode.
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (state != "0A") continue;  // LISTEN
    const auto colon = local.find(':');
    // The local address is hex IP:port, so 0100007F:1F90 gives port 0x1F90, which is 8080.
    if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
    if (inodes.count(inode) != 0) return true;
  }
  return false;
}

std::string SandboxScript(const std::string& name) {
  // The path is rooted at ZOVK_SOURCE_DIR, not the working directory.
  return std::string(ZOVK_SOURCE_DIR) + "/tests/sandbox/" + name;
}

std::string Python3() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string TestProgramPath() {
  char buf[4096];
  // readlink does not add a terminator, so the string is built from the length n. An error or an
  // empty result gives an empty path.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

int RunCurrentTestInXSession() {
  // A set XSESSION_DISPLAY makes this return -1, which ZOVK_IN_X_SESSION takes as the signal to
  // run the body here, so the rerun does not start yet another session.
  if (std::getenv("XSESSION_DISPLAY") != nullptr) return -1;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter names exactly this test, for example Suite.Name, so the rerun executes only it.
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  PosixProcessRunner runner;
  return runner.Run({"bash", SandboxScript("xsession.sh"), TestProgramPath(), "--gtest_filter=" + filter});
}

}  // namespace zovk::testing
