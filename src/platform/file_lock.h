#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace zovk {

// An exclusive lock on a lock file (flock), held from construction to destruction; construction
// waits while another process holds it. The file is created owner-only (0600) when missing and is
// never reached through a symbolic link. Raises FileError when it cannot be opened or locked.
class ScopedFileLock {
 public:
  explicit ScopedFileLock(const std::string& path);
  ScopedFileLock(const ScopedFileLock&) = delete;
  ScopedFileLock& operator=(const ScopedFileLock&) = delete;

 private:
  UniqueFd fd_;  // closing it releases the lock
};

// The program's per-user cache directory, without a trailing slash: "zovk4" under
// $XDG_CACHE_HOME (when it is an absolute path), else under $HOME/.cache. Missing directories
// are created 0700. The cache base must be a directory of the current user (it may be reached
// through a link); "zovk4" itself must be a real directory of the current user and is kept 0700.
// Raises FileError otherwise.
std::string UserCacheDirectory();

}  // namespace zovk
