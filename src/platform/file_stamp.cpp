/*
 * Fills a FileStamp from lstat of a path, and returns empty when lstat fails for any reason.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zovk {

std::optional<FileStamp> StampFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  // Nanoseconds since the epoch; for example 2 s and 5 ns give 2000000005.
  s.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.regular_of_this_user = S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  return s;
}

}  // namespace zovk
