#pragma once

#include "platform/process.h"

namespace zovk {

// ProcessRunner on posix_spawnp and pipes.
class PosixProcessRunner : public ProcessRunner {
 public:
  CommandResult RunCommand(const std::vector<std::string>& argv) override;
  std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) override;
};

}  // namespace zovk
