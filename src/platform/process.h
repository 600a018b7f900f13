#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zovk {

class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs programs as argument vectors, never through a shell: a blank, quote or "$(...)"
// in an argument is data. argv[0] is looked up on PATH.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // Runs and waits. 0 when the program ran and exited 0; any other value otherwise
  // (including a program that cannot be started).
  virtual int Run(const std::vector<std::string>& argv) = 0;

  // Runs, reads standard output whole while the program runs (no pipe stall), waits, and
  // returns the output split into lines the way a string list does (LF, CR LF or CR end a
  // line; a final line break adds no empty line). Standard error and the exit status are
  // ignored. Raises ProcessError when the program cannot be started.
  virtual std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) = 0;

  // True when several threads may call ReadToolOutput at the same time.
  virtual bool ConcurrentReadsSafe() const { return false; }
};

// Splits tool output into lines as ReadToolOutput describes.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace zovk
