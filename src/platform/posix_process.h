#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/process.h"

namespace zovk {

// ProcessRunner on posix_spawnp and pipes.
class PosixProcessRunner : public ProcessRunner {
 public:
  CommandResult RunCommand(const std::vector<std::string>& argv) override;
  CommandResult RunOffline(const std::vector<std::string>& argv) override;
  std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) override;
  // Each call has its own close-on-exec pipe and waits for its own child only.
  bool ConcurrentReadsSafe() const override { return true; }

 private:
  // Starts the program with `start` (given the write end of the pipe for its standard error; it
  // returns the pid, or minus an errno) and collects what RunCommand returns.
  static CommandResult RunReadingStandardError(const std::vector<std::string>& argv,
                                               const std::function<pid_t(int)>& start);
};

// What a pipe gives until its end; a read error other than EINTR ends it early.
std::string ReadUntilEnd(int fd);

}  // namespace zovk
