#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zovk {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::uint64_t kZipUnpackLimit = std::uint64_t{1} << 30;  // 1 GiB
inline constexpr std::uint64_t kZipEntryLimit = 10000;

// What an extraction may still write; it takes from both as it goes, and keeps what it took when
// it fails.
struct UnpackBudget {
  std::uint64_t bytes = kZipUnpackLimit;  // unpacked bytes, counted as written
  std::uint64_t entries = kZipEntryLimit;  // files and directories made
};

// The archive would pass its UnpackBudget.
class ZipBudgetError : public ZipError {
 public:
  enum class Limit { kBytes, kEntries };
  ZipBudgetError(Limit limit, const std::string& what) : ZipError(what), limit_(limit) {}
  Limit limit() const { return limit_; }

 private:
  Limit limit_;
};

// Extracts every entry of the ZIP file `archive` into `dir` (made owner-only, 0700, when missing;
// its parent must exist). Entry names with "/" create the sub-directories they name (0700); files
// are written 0600. A backslash is an ordinary character of a name. Of entries with the same name
// the last one wins. Entries that could reach outside `dir` (an absolute name, a ".." step) and
// entries stored as symbolic links are skipped.
//
// Raises ZipError with libzip's message for an archive it cannot read (not a ZIP, empty,
// truncated, damaged) and for an encrypted entry. Raises ZipBudgetError when the unpacked bytes
// pass `budget.bytes` (counted as written: declared sizes are not trusted), and when the files and
// directories to make pass `budget.entries` (an archive with more entries to write than that is
// refused before anything is written). Extraction stops there. A file or directory that cannot be
// made raises FileError. What was written before a failure stays.
void ExtractZipArchive(const std::string& archive, const std::string& dir, UnpackBudget& budget);

// The same with a budget of its own: `limit_bytes` and kZipEntryLimit.
void ExtractZipArchive(const std::string& archive, const std::string& dir,
                       std::uint64_t limit_bytes = kZipUnpackLimit);

}  // namespace zovk
