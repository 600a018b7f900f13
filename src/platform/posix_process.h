#pragma once

#include "platform/process.h"

namespace zovk {

// ProcessRunner on posix_spawnp and pipes.
class PosixProcessRunner : public ProcessRunner {
 public:
  CommandResult RunCommand(const std::vector<std::string>& argv) override;
  std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) override;
  // Each call has its own close-on-exec pipe and waits for its own child only.
  bool ConcurrentReadsSafe() const override { return true; }
};

}  // namespace zovk
