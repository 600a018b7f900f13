#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zovk {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "TEMP", else "TMP", else "TMPDIR", else "/tmp/"; always with a trailing slash.
std::string TempDirectory();

// Writes `bytes` as TempDirectory() + `name` (created, or truncated and rewritten) and returns
// the full path. Never follows a symbolic link and never writes into a file that is not a
// regular file of the current user; raises FileError for those and for any file error.
std::string SaveBytesToTempFile(const std::string& name, std::string_view bytes);

// A new random GUID as text without braces: 8-4-4-4-12 upper-case hexadecimal digits.
std::string NewGuidText();

// The printer name with every blank replaced by an underscore, as the CUPS tools take it.
std::string QueueName(std::string_view printer_name);

}  // namespace zovk
