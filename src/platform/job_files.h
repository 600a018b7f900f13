#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/temp_files.h"

namespace zovk {

// What one run may write, in all: a page must not be able to fill the disk or the directory.
struct JobFileLimits {
  std::uint64_t unpacked_bytes = std::uint64_t{1} << 30;  // from every file group together
  std::uint64_t files = 10000;                             // job files and unpacked entries
};

// A job file or unpacked group that would pass the run's budget.
class JobBudgetError : public FileError {
 public:
  using FileError::FileError;
};

// The job files of one run. They all lie in one private directory, made with mkdtemp in the
// temporary directory ("zovk4-XXXXXX", 0700) when the run writes its first job file, so a page
// can neither overwrite the user's own files nor reach another run's. Files stay after the run.
class JobFiles {
 public:
  // `parent`: where the directory is made; empty: the temporary directory as the first write
  // finds it (TempDirectory()).
  explicit JobFiles(std::string parent = {}, JobFileLimits limits = {});
  JobFiles(const JobFiles&) = delete;
  JobFiles& operator=(const JobFiles&) = delete;

  // The run's directory, without a trailing slash; made on the first call. Raises FileError when
  // it cannot be made.
  const std::string& Directory();

  // The path of `name` in the run's directory. `name` must be one plain file name (no "/", not
  // "." or ".."); raises FileError otherwise. Writes nothing.
  std::string PathOf(const std::string& name);

  // Takes one job file from the budget, then writes `bytes` as `name` in the run's directory,
  // owner-only (WriteOwnerOnlyFile); returns its path. Raises JobBudgetError past the budget.
  std::string SaveBytesToTempFile(const std::string& name, std::string_view bytes);

  // The same for a `path` below the run's directory (a file beside an unpacked one); raises
  // FileError for any other path.
  void SaveInside(const std::string& path, std::string_view bytes);

  // Takes `count` job files from the budget (files another writer makes: unpacked entries, a
  // converted document); raises JobBudgetError, taking nothing, when fewer are left.
  void TakeFiles(std::uint64_t count);
  // Takes `count` unpacked bytes from the budget; raises JobBudgetError, taking nothing, when
  // fewer are left.
  void TakeUnpackedBytes(std::uint64_t count);

  std::uint64_t FilesLeft() const { return limits_.files - files_taken_; }
  std::uint64_t UnpackedBytesLeft() const { return limits_.unpacked_bytes - bytes_taken_; }
  const JobFileLimits& Limits() const { return limits_; }

 private:
  std::string parent_;
  JobFileLimits limits_;
  std::string directory_;
  std::uint64_t files_taken_ = 0;
  std::uint64_t bytes_taken_ = 0;
};

}  // namespace zovk
