#pragma once

// A private cupsd for integration tests (configuration from tests/sandbox/cupsbox.sh).
//
//   ZOVK_REQUIRE_CUPSD();                 // in SetUp/SetUpTestSuite/test: skip, or fail under CI=true
//   CupsSandbox cups;                     // starts cupsd, exports CUPS_SERVER, CUPS_SERVERROOT, HOME
//   cups.AddCaptureQueue("raw");          // raw queue, every job captured byte for byte
//   cups.SetDefault("raw");
//   ... run lpr or the program ...
//   auto job = cups.WaitForCapture("raw", cups.JobIds("raw").back());
//   job.bytes, job.copies, job.options; cups.JobAttributes(id, {"copies", "job-name"})
//
// Start the sandbox before the first libcups call of the process: libcups reads HOME and
// CUPS_SERVERROOT once per thread. A later sandbox of the same process reuses the same
// directory (/tmp/zcb.<pid>), so those cached paths stay right.

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace zovk::testing {

class CupsSandbox {
 public:
  struct CapturedJob {
    int id = 0;
    std::string bytes;    // exactly what the backend received (one copy)
    int copies = 0;       // the copies CUPS handed to the backend
    std::string options;  // the backend's options argument, e.g. "job-uuid=... number-up=1"
  };

  // Starts cupsd and points this process (and its children) at it. Raises std::runtime_error.
  CupsSandbox();
  ~CupsSandbox();
  CupsSandbox(const CupsSandbox&) = delete;
  CupsSandbox& operator=(const CupsSandbox&) = delete;

  // Why no sandbox can run here (cupsd or lpadmin missing), or nothing.
  static std::optional<std::string> MissingReason();
  static std::string TestPpdPath();  // PageSize with custom size, InputSlot, Resolution, Duplex

  const std::string& Dir() const { return dir_; }
  std::string Socket() const { return dir_ + "/cups.sock"; }

  // Queues (lpadmin). Every queue is enabled and accepting unless stopped later.
  void AddCaptureQueue(const std::string& name);
  // The device URI of a capture queue ("capture:" + a directory under Dir()/out); cupsd
  // refuses non-ASCII in a device URI, so the directory name is the queue name made ASCII.
  std::string CaptureUri(const std::string& name) const;
  // A PPD queue (the test PPD by default) whose jobs are captured like a raw queue's.
  void AddPpdQueue(const std::string& name, const std::string& description = "",
                   const std::string& location = "", const std::string& ppd = TestPpdPath());
  // A queue on any device URI, e.g. "socket://127.0.0.1:9"; with a PPD when `ppd` is given.
  void AddDeviceQueue(const std::string& name, const std::string& device_uri, const std::string& ppd = "");
  void StopQueue(const std::string& name, const std::string& reason = "stopped by test");
  void SetShared(const std::string& name, bool shared);
  void SetDefault(const std::string& name);  // the server's default
  void RemoveQueue(const std::string& name);

  // Jobs: ids of every job of the queue (all states), ascending.
  std::vector<int> JobIds(const std::string& queue) const;
  // Waits until the job is completed, aborted or canceled; raises on time-out.
  void WaitForJob(int job_id, int timeout_ms = kPatienceMs) const;
  // Waits until the capture backend has written the job; raises on time-out.
  CapturedJob WaitForCapture(const std::string& queue, int job_id, int timeout_ms = kPatienceMs) const;
  // The only job of the queue, waited for; raises std::runtime_error when the queue has not
  // exactly one job.
  CapturedJob OnlyCapture(const std::string& queue, int timeout_ms = kPatienceMs) const;
  // Everything captured for the queue so far, by job id.
  std::vector<CapturedJob> Captured(const std::string& queue) const;
  // Get-Job-Attributes with the names asked one keyword each (unregistered names such as
  // "InputSlot" come back only when named). Values as ippAttributeString writes them.
  std::map<std::string, std::string> JobAttributes(int job_id, const std::vector<std::string>& names) const;

  // Runs a CUPS tool with the sandbox environment; returns exit status, output and errors merged.
  static int Tool(const std::vector<std::string>& argv, std::string* output = nullptr);
  // Like Tool, raising std::runtime_error with the output unless the exit status is 0.
  static std::string ToolOrThrow(const std::vector<std::string>& argv);

  // Stops cupsd, restores the environment and removes the directory. Called by the destructor.
  void Stop();

 private:
  void SetEnv(const char* name, const std::optional<std::string>& value);
  std::string CaptureDir(const std::string& name) const;
  std::string MakeCaptureDir(const std::string& name) const;
  std::optional<CapturedJob> ReadCapture(const std::string& queue, int job_id) const;

  std::string dir_;
  pid_t pid_ = -1;
  std::vector<std::unique_ptr<ScopedEnv>> saved_env_;
};

}  // namespace zovk::testing

// Outside CI a machine without cupsd skips the test with the reason; under CI=true it fails.
#define ZOVK_REQUIRE_CUPSD()                                                           \
  do {                                                                                 \
    if (auto zovk_missing_ = ::zovk::testing::CupsSandbox::MissingReason()) {          \
      if (::zovk::testing::RunningUnderCi()) FAIL() << *zovk_missing_ << " (CI=true)"; \
      GTEST_SKIP() << *zovk_missing_;                                                  \
    }                                                                                  \
  } while (0)
