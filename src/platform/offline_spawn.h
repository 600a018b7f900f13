#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zovk {

// Starts `argv` (argv[0] looked up on PATH) with standard output on /dev/null and standard error on
// `stderr_fd`, with the umask 077, and in a network namespace of its own (nothing but a loopback
// that is down) wherever the system lets this user make one; where it cannot, the program runs
// without one. Returns the child's pid, or minus the error that kept the program from starting.
pid_t SpawnOffline(const std::vector<std::string>& argv, int stderr_fd);

}  // namespace zovk
