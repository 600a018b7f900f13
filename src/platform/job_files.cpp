/*
 * Manages one run's job directory and its write budget. Directory creates the private directory
 * lazily and caches its path; PathOf and SaveInside keep names and paths inside it; TakeFiles and
 * TakeUnpackedBytes charge running counts against the limits. Both save methods charge the file
 * budget before writing, so a refused file is never written.
 */
#include "platform/job_files.h"

#include <stdlib.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace zovk {

JobFiles::JobFiles(std::string parent, JobFileLimits limits) : parent_(std::move(parent)), limits_(limits) {}

const std::string& JobFiles::Directory() {
  // Cached only after a success, so a failed mkdtemp leaves it empty and the next call tries
  // again.
  if (!directory_.empty()) return directory_;
  std::string parent = parent_.empty() ? TempDirectory() : parent_;
  if (parent.back() != '/') parent += '/';
  std::string pattern = parent + "zovk4-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the directory 0700 under a name nobody else can have chosen first.
  if (::mkdtemp(buffer.data()) == nullptr) RaiseFileError("Unable to create directory", pattern, errno);
  directory_ = buffer.data();
  return directory_;
}

std::string JobFiles::PathOf(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    throw FileError("Unable to create file \"" + name + "\": not a plain file name");
  }
  return Directory() + "/" + name;
}

std::string JobFiles::SaveBytesToTempFile(const std::string& name, std::string_view bytes) {
  const std::string path = PathOf(name);
  TakeFiles(1);
  WriteOwnerOnlyFile(path, bytes);
  return path;
}

void JobFiles::SaveInside(const std::string& path, std::string_view bytes) {
  const std::string prefix = Directory() + "/";
  if (!path.starts_with(prefix) || path.find("/../") != std::string::npos || path.ends_with("/..")) {
    throw FileError("Unable to create file \"" + path + "\": it lies outside the job directory " + Directory());
  }
  TakeFiles(1);
  WriteOwnerOnlyFile(path, bytes);
}

void JobFiles::TakeFiles(std::uint64_t count) {
  // Comparing against what is left, rather than adding to the taken count, cannot overflow and
  // leaves the count unchanged on refusal.
  if (count > FilesLeft()) {
    throw JobBudgetError("The print job needs more than the limit of " + std::to_string(limits_.files) +
                         " job files in one run. The rest of the print job was not printed.");
  }
  files_taken_ += count;
}

void JobFiles::TakeUnpackedBytes(std::uint64_t count) {
  if (count > UnpackedBytesLeft()) {
    throw JobBudgetError("The file groups of the print job unpack to more than the limit of " +
                         std::to_string(limits_.unpacked_bytes) + " bytes in one run.");
  }
  bytes_taken_ += count;
}

}  // namespace zovk
