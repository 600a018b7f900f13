#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zovk {

// What a file is, as lstat sees it (a symbolic link is not followed): enough to tell whether a
// program wrote the file anew.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  std::uint64_t size = 0;
  bool regular_of_this_user = false;  // a regular file owned by the effective user
  bool operator==(const FileStamp&) const = default;
};

// Empty when nothing is at `path`.
std::optional<FileStamp> StampFile(const std::string& path);

inline bool PathExists(const std::string& path) { return StampFile(path).has_value(); }

}  // namespace zovk
