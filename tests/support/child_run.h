#pragma once

// Runs test code in a forked child that may change what the test process must not: its user, or
// which system calls it may make.
//
//   std::string out = RunInChild([] { ForbidNamespaces(); return Something(); });

#include <functional>
#include <string>

namespace zovk::testing {

// Runs `body` in a child process and returns the text it returned. An exception in the child comes
// back as "exception: " + its message. Raises std::runtime_error when the child cannot run or dies.
std::string RunInChild(const std::function<std::string()>& body);

// In the calling process (a child of RunInChild): every unshare() fails with EPERM from now on, as
// where the system allows no namespaces. Raises std::runtime_error.
void ForbidNamespaces();

// In the calling process (a child of RunInChild): when it runs as root, becomes the user and group
// "nobody" (65534), with no supplementary groups. `dumpable` as a process that user started would
// be; otherwise as the change of user left it, with /proc/self owned by root. Raises
// std::runtime_error.
void BecomeNobodyIfRoot(bool dumpable = true);

}  // namespace zovk::testing
