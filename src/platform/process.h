#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace zovk {

class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a finished command left: its exit status and the start of its standard error.
struct CommandResult {
  // The exit status; 128 + the signal's number when a signal ended it; 127 when it could not start.
  int status = 0;
  // Standard error as written (at most kCommandErrorTextLimit bytes, the rest is read and dropped),
  // or, when the program could not start, the reason: "lpr: No such file or directory".
  std::string error_text;
};

inline constexpr std::size_t kCommandErrorTextLimit = 64 * 1024;

// Runs programs as argument vectors, never through a shell: a blank, quote or "$(...)"
// in an argument is data. argv[0] is looked up on PATH.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // Runs and waits, with standard output thrown away and standard error read while it runs.
  virtual CommandResult RunCommand(const std::vector<std::string>& argv) = 0;

  // RunCommand for a program that opens documents from outside: the files it creates are
  // owner-only (umask 077), and it runs in a network namespace of its own, so that nothing a
  // document names can make it reach a server, wherever the system lets the user make one.
  virtual CommandResult RunOffline(const std::vector<std::string>& argv) = 0;

  // RunCommand's status: 0 when the program ran and exited 0; any other value otherwise
  // (including a program that cannot be started).
  virtual int Run(const std::vector<std::string>& argv) { return RunCommand(argv).status; }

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
