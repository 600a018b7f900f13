/*
 * Starts a private cupsd under a per-process directory in /tmp, points the process environment and
 * libcups at its socket, and drives it through CUPS command-line tools and libcups requests. The
 * constructor prepares the directory with the sandbox script, sets the environment, forks a child
 * that runs the script in its exec mode, then polls lpstat until the scheduler answers or
 * kPatienceMs runs out. Queue methods shell out to lpadmin or cupsdisable through ToolOrThrow. Job
 * methods query the scheduler over libcups, and capture methods read the files the capture backend
 * leaves under Dir()/out. Stop undoes the setup in reverse order.
 */
#include "support/cups_sandbox.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/posix_process.h"

namespace zovk::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Binary mode returns the bytes unchanged. A file that cannot be opened raises, so ReadCapture
// fails loudly when a .copies or .options file is missing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pointers borrow from argv's strings, so argv must outlive them and stay unchanged until
// exec. The trailing nullptr ends the list, as execv and execvp require.
std::vector<char*> Pointers(const std::vector<std::string>& argv) {
  std::vector<char*> p;
  for (const auto& a : argv) p.push_back(const_cast<char*>(a.c_str()));
  p.push_back(nullptr);
  return p;
}

// Waits for a child without blocking the caller forever.
bool WaitChild(pid_t pid, int timeout_ms, int* status) {
  // Polls with WNOHANG every 2 ms. Returns true once the child is reaped or waitpid fails with
  // anything but EINTR, and false when timeout_ms passes first. `status` means something only
  // after a reap.
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

// Checks only that these three tools are executable at fixed paths. The first one missing gives
// the reason.
std::optional<std::string> CupsSandbox::MissingReason() {
  for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsdisable"}) {
    if (::access(tool, X_OK) != 0)
      return std::string("no private cupsd possible: ") + tool + " is not installed";
  }
  return std::nullopt;
}

std::string CupsSandbox::TestPpdPath() {
  // ZOVK_SOURCE_DIR must expand to a string, and the fixture is used in place in the source tree.
  return std::string(ZOVK_SOURCE_DIR) + "/tests/fixtures/testprn.ppd";
}

// stdout and stderr of the tool share one pipe. execvp searches PATH for argv[0], which is why the
// constructor adds /usr/sbin to PATH for lpadmin and cupsdisable.
int CupsSandbox::Tool(const std::vector<std::string>& argv, std::string* output) {
  int fds[2];
  // O_CLOEXEC closes the pipe's original descriptors in the child at exec. After the parent closes
  // its write end, only the tool holds the pipe open, so reading ends when the tool exits.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  // Built before fork, so the child only uses memory prepared beforehand.
  const std::vector<char*> args = Pointers(argv);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  const std::string out = ReadUntilEnd(fds[0]);
  ::close(fds[0]);
  int status = 0;
  // Repeats waitpid while a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = out;
  // A failed exec shows as 127. A death by signal maps shell-style to 128 plus the signal number,
  // so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string CupsSandbox::ToolOrThrow(const std::vector<std::string>& argv) {
  std::string out;
  const int rc = Tool(argv, &out);
  if (rc != 0) {
    std::string line;
    // Rebuilds the command line for the message, e.g. "lpadmin -x q exited 1: <output>".
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
    throw std::runtime_error(line + " exited " + std::to_string(rc) + ": " + out);
  }
  return out;
}

void CupsSandbox::SetEnv(const char* name, const std::optional<std::string>& value) {
  // The guards are kept in creation order, and Stop destroys them in reverse.
  saved_env_.push_back(std::make_unique<ScopedEnv>(name, value));
}

CupsSandbox::CupsSandbox() {
  if (auto why = MissingReason()) throw std::runtime_error(*why);
  // Short (the socket path must stay under ~107 bytes) and the same for the whole process.
  dir_ = "/tmp/zcb." + std::to_string(::getpid());
  struct stat st {};
  // lstat does not follow symlinks, so an existing path is reused only when it is a real directory
  // owned by this user.
  if (::lstat(dir_.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      throw std::runtime_error(dir_ + " exists and is not ours");
    fs::remove_all(dir_);  // left by a dead process of the same pid
  }
  // Mode 0700 keeps the sandbox, its socket included, private to this user.
  if (::mkdir(dir_.c_str(), 0700) != 0)
    throw std::runtime_error("mkdir " + dir_ + ": " + std::strerror(errno));
  const std::string script = SandboxScript("cupsbox.sh");
  std::string out;
  if (Tool({"bash", script, "prepare", dir_}, &out) != 0) {
    // The destructor does not run for a constructor that throws, so the half-prepared directory is
    // removed here.
    fs::remove_all(dir_);
    throw std::runtime_error("cupsbox.sh prepare failed: " + out);
  }

  SetEnv("CUPS_SERVER", Socket());
  SetEnv("CUPS_SERVERROOT", dir_ + "/etc");
  SetEnv("HOME", dir_ + "/home");
  SetEnv("LC_ALL", "C");
  SetEnv("PRINTER", std::nullopt);
  SetEnv("LPDEST", std::nullopt);
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  // Wrapping PATH in colons lets one search match /usr/sbin as the first, a middle or the last
  // entry. For example, "/usr/bin:/usr/sbin" becomes ":/usr/bin:/usr/sbin:", which matches, so
  // PATH is left alone.
  if ((":" + p + ":").find(":/usr/sbin:") == std::string::npos) SetEnv("PATH", p + ":/usr/sbin");

  const std::string log = dir_ + "/log/cupsd.out";
  const std::vector<std::string> argv = {"/bin/bash", script, "exec", dir_};
  const std::vector<char*> args = Pointers(argv);
  // Recorded before fork, so the child can detect a parent that died before PR_SET_PDEATHSIG took
  // effect. In that case getppid no longer matches and the child exits.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    // A test that dies takes its cupsd with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    // If the log cannot be opened, the child keeps the inherited stdout and stderr.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // Points this process's libcups at the socket directly, besides the CUPS_SERVER variable.
  cupsSetServer(Socket().c_str());

  const auto end = Clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (;;) {
    int status = 0;
    // A child that exits during start-up is reaped here, and pid_ is set to -1 so Stop does not
    // signal an already reaped pid.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      std::string err;
      try {
        err = ReadFile(dir_ + "/log/error_log");
      } catch (...) {
      }
      Stop();
      // Only the last 2000 bytes of error_log go into the message. An unreadable log leaves that
      // part empty.
      throw std::runtime_error("cupsd died at start: " +
                               err.substr(err.size() > 2000 ? err.size() - 2000 : 0));
    }
    // "lpstat -r" exits 0 with or without a scheduler, so its text decides.
    std::string text;
    // The socket check comes first, so lpstat does not run before cupsd has created its socket.
    if (fs::exists(Socket()) && Tool({"lpstat", "-r"}, &text) == 0 && text == "scheduler is running\n") break;
    if (Clock::now() > end) {
      Stop();
      throw std::runtime_error("cupsd not ready in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CupsSandbox::~CupsSandbox() { Stop(); }

// Each step clears its own state (pid_ to -1, saved_env_ emptied, dir_ cleared). A second call,
// such as the destructor's after an explicit Stop, only repeats cupsSetServer(nullptr).
void CupsSandbox::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // cupsd gets 10 s to end after SIGTERM, then SIGKILL and up to 5 s more. pid_ is reset either
    // way.
    if (!WaitChild(pid_, 10000, &status)) {
      ::kill(pid_, SIGKILL);
      WaitChild(pid_, 5000, &status);
    }
    pid_ = -1;
  }
  cupsSetServer(nullptr);                             // also drops libcups' cached connection to the sandbox
  while (!saved_env_.empty()) saved_env_.pop_back();  // newest first
  if (!dir_.empty()) {
    std::error_code ec;
    // The error_code overload ignores a failed removal instead of raising, which matters when
    // called from the destructor.
    fs::remove_all(dir_, ec);
    dir_.clear();
  }
}

std::string CupsSandbox::CaptureUri(const std::string& name) const { return "capture:" + CaptureDir(name); }

// Each byte that is not an ASCII letter, digit, '.' or '-' becomes '_'. For example, "Büro 1" in
// UTF-8 (ü is two bytes) becomes "B__ro_1", so distinct names can map to the same directory.
std::string CupsSandbox::CaptureDir(const std::string& name) const {
  std::string safe;
  for (const char c : name)
    safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
  return dir_ + "/out/" + safe;
}

std::string CupsSandbox::MakeCaptureDir(const std::string& name) const {
  const std::string out = CaptureDir(name);
  fs::create_directories(out);
  // The mode is set explicitly, so it does not depend on the process umask.
  fs::permissions(out, fs::perms(0755));
  return out;
}

void CupsSandbox::AddCaptureQueue(const std::string& name) {
  // The directory exists before lpadmin records it as the device URI.
  ToolOrThrow({"lpadmin", "-p", name, "-E", "-v", "capture:" + MakeCaptureDir(name)});
}

void CupsSandbox::AddPpdQueue(const std::string& name, const std::string& description,
                              const std::string& location, const std::string& ppd) {
  std::vector<std::string> argv = {"lpadmin", "-p", name, "-E", "-v", "capture:" + MakeCaptureDir(name),
                                   "-P",      ppd};
  // An empty description or location leaves the option out rather than passing an empty value.
  if (!description.empty()) argv.insert(argv.end(), {"-D", description});
  if (!location.empty()) argv.insert(argv.end(), {"-L", location});
  ToolOrThrow(argv);
}

void CupsSandbox::AddDeviceQueue(const std::string& name, const std::string& device_uri,
                                 const std::string& ppd) {
  std::vector<std::string> argv = {"lpadmin", "-p", name, "-E", "-v", device_uri};
  if (!ppd.empty()) argv.insert(argv.end(), {"-P", ppd});
  ToolOrThrow(argv);
}

void CupsSandbox::StopQueue(const std::string& name, const std::string& reason) {
  ToolOrThrow({"cupsdisable", "-r", reason, name});
}

void CupsSandbox::SetShared(const std::string& name, bool shared) {
  ToolOrThrow({"lpadmin", "-p", name, "-o", shared ? "printer-is-shared=true" : "printer-is-shared=false"});
}

void CupsSandbox::SetDefault(const std::string& name) { ToolOrThrow({"lpadmin", "-d", name}); }

void CupsSandbox::RemoveQueue(const std::string& name) { ToolOrThrow({"lpadmin", "-x", name}); }

std::vector<int> CupsSandbox::JobIds(const std::string& queue) const {
  cups_job_t* jobs = nullptr;
  // The queue name filters the jobs, 0 for myjobs takes every user's, and CUPS_WHICHJOBS_ALL
  // includes finished jobs.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  if (n < 0) throw std::runtime_error("cupsGetJobs2: " + std::string(cupsLastErrorString()));
  std::vector<int> ids;
  for (int i = 0; i < n; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(n, jobs);
  // Sorted ascending so callers can take back() as the highest id.
  std::sort(ids.begin(), ids.end());
  return ids;
}

void CupsSandbox::WaitForJob(int job_id, int timeout_ms) const {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    cups_job_t* jobs = nullptr;
    // Lists every queue's jobs because only the id is known. A failed request finds nothing, and
    // polling goes on until the time-out.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    bool done = false;
    for (int i = 0; i < n; ++i) {
      // IPP job states order canceled < aborted < completed above the active states, so >=
      // CANCELED covers every way a job can finish.
      if (jobs[i].id == job_id && jobs[i].state >= IPP_JSTATE_CANCELED) done = true;
    }
    cupsFreeJobs(n, jobs);
    if (done) return;
    if (Clock::now() > end)
      throw std::runtime_error("job " + std::to_string(job_id) + " not finished in time");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<CupsSandbox::CapturedJob> CupsSandbox::ReadCapture(const std::string& queue, int job_id) const {
  // A job's files share the stem job-<id>: .bin holds the data, .copies a decimal count and
  // .options the options line.
  const fs::path base = fs::path(CaptureDir(queue)) / ("job-" + std::to_string(job_id));
  fs::path bin = base;
  bin += ".bin";
  if (!fs::exists(bin)) return std::nullopt;  // the backend renames .part to .bin last
  CapturedJob job;
  job.id = job_id;
  job.bytes = ReadFile(bin);
  fs::path copies = base, options = base;
  copies += ".copies";
  options += ".options";
  // atoi yields 0 for text that is not a number.
  job.copies = std::atoi(ReadFile(copies).c_str());
  job.options = ReadFile(options);
  // Drops one trailing newline only.
  if (!job.options.empty() && job.options.back() == '\n') job.options.pop_back();
  return job;
}

CupsSandbox::CapturedJob CupsSandbox::WaitForCapture(const std::string& queue, int job_id,
                                                     int timeout_ms) const {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (auto job = ReadCapture(queue, job_id)) return *job;
    if (Clock::now() > end) {
      throw std::runtime_error("job " + std::to_string(job_id) + " of " + queue + " not captured in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CupsSandbox::CapturedJob CupsSandbox::OnlyCapture(const std::string& queue, int timeout_ms) const {
  // Counts the jobs the scheduler knows of, then waits for the capture of the single one.
  const std::vector<int> ids = JobIds(queue);
  if (ids.size() != 1) {
    throw std::runtime_error(queue + " has " + std::to_string(ids.size()) + " jobs, not exactly one");
  }
  return WaitForCapture(queue, ids[0], timeout_ms);
}

std::vector<CupsSandbox::CapturedJob> CupsSandbox::Captured(const std::string& queue) const {
  std::vector<int> ids;
  const fs::path dir = CaptureDir(queue);
  if (fs::exists(dir)) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      // atoi reads the digits after "job-" and stops at ".bin", so "job-12.bin" gives 12.
      if (name.starts_with("job-") && name.ends_with(".bin")) ids.push_back(std::atoi(name.c_str() + 4));
    }
  }
  std::sort(ids.begin(), ids.end());
  std::vector<CapturedJob> jobs;
  for (int id : ids) {
    // A job whose .bin disappeared between listing and reading is skipped.
    if (auto job = ReadCapture(queue, id)) jobs.push_back(*job);
  }
  return jobs;
}

std::map<std::string, std::string> CupsSandbox::JobAttributes(int job_id,
                                                              const std::vector<std::string>& names) const {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
  // The request names the job by URI and the user libcups reports.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // One value per keyword: a single "a,b" keyword makes cupsd return nothing.
  std::vector<const char*> values;
  for (const auto& n : names) values.push_back(n.c_str());
  if (!values.empty()) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(values.size()), nullptr, values.data());
  }
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  // Any status above successful-ok-conflicting-attributes counts as a failure, and the response is
  // freed before raising.
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    ippDelete(response);
    throw std::runtime_error("Get-Job-Attributes " + std::to_string(job_id) + ": " + cupsLastErrorString());
  }
  std::map<std::string, std::string> attrs;
  // Keeps only named attributes of the job group, so operation attributes such as
  // attributes-charset are skipped.
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_JOB) continue;
    // The first call, with size 0, measures the text. One byte is added for the terminator and
    // then dropped by the resize: a value "3" measures 1, the buffer is 2 and the result has
    // length 1.
    const size_t size = ippAttributeString(a, nullptr, 0) + 1;
    std::string value(size, '\0');
    ippAttributeString(a, value.data(), size);
    value.resize(size - 1);
    attrs[ippGetName(a)] = value;
  }
  ippDelete(response);
  return attrs;
}

}  // namespace zovk::testing
