/*
 * Takes a blocking exclusive flock on an owner-only lock file, and finds or creates the per-user
 * cache directory. The cache base is an absolute XDG_CACHE_HOME, else HOME (or the password entry)
 * plus "/.cache". Missing levels are created 0700, and the base must be a directory owned by the
 * effective user before "zovk4" under it is passed to OpenOwnerOnlyDirectory.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/temp_files.h"
#include "platform/text.h"

namespace zovk {
namespace {

std::string HomeDirectory() {
  if (std::string home = GetEnv("HOME"); !home.empty()) return home;
  const passwd* pw = ::getpwuid(::geteuid());
  if (pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  throw FileError("Unable to find the home directory");
}

std::string CacheBase() {
  // An empty or relative XDG_CACHE_HOME is ignored, because only a value starting with '/' passes.
  if (std::string xdg = GetEnv("XDG_CACHE_HOME"); xdg.starts_with('/')) return xdg;
  return HomeDirectory() + "/.cache";
}

// Creates the missing directories of `path`, 0700, like mkdir -p.
void MakeMissingDirectories(const std::string& path) {
  // Starting the search at 1 skips the leading slash; for "/a/b" the prefixes tried are "/a" and
  // then "/a/b", when find gives npos.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      RaiseFileError("Unable to create directory", prefix, errno);
    if (end == std::string::npos) break;
  }
}

}  // namespace

ScopedFileLock::ScopedFileLock(const std::string& path)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600)) {
  if (!fd_.valid()) RaiseFileError("Unable to open lock file", path, errno);
  // Only EINTR retries; LOCK_NB is not given, so the O_NONBLOCK on open does not stop flock from
  // waiting.
  while (::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) RaiseFileError("Unable to lock", path, errno);
  }
}

std::string UserCacheDirectory() {
  std::string base = CacheBase();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  MakeMissingDirectories(base);
  struct stat st {};
  if (::stat(base.c_str(), &st) != 0) RaiseFileError("Unable to use directory", base, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    throw FileError("Unable to use directory \"" + base + "\": it is not a directory of this user");
  }
  const std::string dir = base + "/zovk4";
  OpenOwnerOnlyDirectory(dir);
  return dir;
}

}  // namespace zovk
