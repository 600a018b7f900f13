#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace zovk {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises FileError: `what` "path": the system's text for `err`.
[[noreturn]] void RaiseFileError(const std::string& what, const std::string& path, int err);

// "TEMP", else "TMP", else "TMPDIR", else "/tmp/"; always with a trailing slash.
std::string TempDirectory();

// Writes `bytes` as `path`, owner-only (0600): a missing file is created, an existing regular file
// of the current user is set to 0600, truncated and rewritten. Never follows a symbolic link and
// never writes into a file that is not a regular file of the current user; raises FileError for
// those and for any file error.
void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes);

// Makes `path` a directory only its owner can use (0700): created when missing (its parent must
// exist); an existing one must be a directory of the current user, not a symbolic link, and is
// set to 0700. Returns it opened. Raises FileError otherwise.
UniqueFd OpenOwnerOnlyDirectory(const std::string& path);
// The same for the entry `name` of the open directory `parent_fd`; `shown` names it in errors.
UniqueFd OpenOwnerOnlyDirectoryAt(int parent_fd, const std::string& name, const std::string& shown);
inline void MakeOwnerOnlyDirectory(const std::string& path) { OpenOwnerOnlyDirectory(path); }

// Removes `path` and, for a directory, everything below it, following no symbolic link; what cannot
// be removed stays, without an error.
void RemoveTree(const std::string& path);

// The names in directory `dir`, hidden ones included, without "." and ".."; not recursive, in no
// particular order. Raises FileError when the directory cannot be read.
std::vector<std::string> ListDirectoryNames(const std::string& dir);

// The whole content of the file at `path`. Raises FileError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The system's monotonic clock in milliseconds.
std::uint64_t MonotonicMilliseconds();

// A new random GUID as text without braces: 8-4-4-4-12 upper-case hexadecimal digits.
std::string NewGuidText();

// The printer name with every blank replaced by an underscore, as the CUPS tools take it.
std::string QueueName(std::string_view printer_name);

}  // namespace zovk
