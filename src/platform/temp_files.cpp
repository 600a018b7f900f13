/*
 * Provides the file and process helpers the program builds on: the temporary directory taken from
 * the environment, owner-only files and directories, tree removal, directory listing, whole-file
 * reads, a monotonic millisecond clock, random GUID text and CUPS queue names. Failures become
 * FileError with the system's text, through RaiseFileError. The file and directory helpers open
 * the object first and check the open descriptor for type and owner before they change its mode or
 * content. OpenOwnerOnlyDirectoryAt works relative to an open parent descriptor, so callers can
 * walk a path one step at a time.
 */
#include "platform/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/text.h"

namespace zovk {

// For example, what "Unable to open file", path /x and err ENOENT give: Unable to open file "/x":
// No such file or directory.
void RaiseFileError(const std::string& what, const std::string& path, int err) {
  throw FileError(what + " \"" + path + "\": " + std::strerror(err));
}

std::string TempDirectory() {
  std::string dir;
  // The first non-empty variable wins, so TEMP beats TMPDIR; a variable that is set but empty
  // counts as unset, because GetEnv gives "" for both.
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    dir = GetEnv(name);
    if (!dir.empty()) break;
  }
  if (dir.empty()) dir = "/tmp/";
  // dir is never empty here, so back() always has a character; TMPDIR=/var/tmp gives /var/tmp/,
  // ready for a file name to be appended.
  if (dir.back() != '/') dir += '/';
  return dir;
}

void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  // No O_TRUNC here: the owner must be checked before anything of the file changes. O_NONBLOCK
  // keeps a FIFO planted under the name from blocking the open; it is refused below.
  UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
  // O_NOFOLLOW makes open fail with ELOOP when the last component is a symbolic link.
  if (!fd.valid()) {
    const int err = errno;
    if (err == ELOOP) throw FileError("Unable to create file \"" + path + "\": it is a symbolic link");
    RaiseFileError("Unable to create file", path, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseFileError("Unable to create file", path, errno);
  // Without O_EXCL an existing file of another user opens if it is writable; it is refused here,
  // before truncation. The check is made on the descriptor, so the object checked is the one that
  // will be written.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    throw FileError("Unable to create file \"" + path + "\": it is not a regular file of this user");
  }
  // fchmod runs only when the mode differs: an existing 0644 file becomes 0600, and so does a new
  // file whose 0600 the umask reduced.
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.get(), 0600) != 0) {
    RaiseFileError("Unable to write file", path, errno);
  }
  if (::ftruncate(fd.get(), 0) != 0) RaiseFileError("Unable to write file", path, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseFileError("Unable to write file", path, errno);
    }
    done += static_cast<size_t>(n);
  }
  // release() hands the descriptor to close, so UniqueFd does not close it a second time and
  // close's own failure can still be reported.
  if (::close(fd.release()) != 0) RaiseFileError("Unable to write file", path, errno);
}

UniqueFd OpenOwnerOnlyDirectoryAt(int parent_fd, const std::string& name, const std::string& shown) {
  // EEXIST is accepted; the open and the checks below then decide whether the existing entry is
  // usable.
  if (::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    RaiseFileError("Unable to create directory", shown, errno);
  }
  // O_NOFOLLOW with O_DIRECTORY: a symbolic link in the name's place fails instead of being entered.
  UniqueFd fd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    const int err = errno;
    // ENOTDIR comes from O_DIRECTORY when the name is a file; ELOOP comes from O_NOFOLLOW when it
    // is a link.
    if (err == ELOOP || err == ENOTDIR) {
      throw FileError("Unable to create directory \"" + shown + "\": it is not a directory");
    }
    RaiseFileError("Unable to open directory", shown, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseFileError("Unable to open directory", shown, errno);
  // O_DIRECTORY already ensured a directory, so only the owner is left to check.
  if (st.st_uid != ::geteuid()) {
    throw FileError("Unable to use directory \"" + shown + "\": it belongs to another user");
  }
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    RaiseFileError("Unable to set the mode of directory", shown, errno);
  }
  return fd;
}

UniqueFd OpenOwnerOnlyDirectory(const std::string& path) {
  // AT_FDCWD resolves a relative path against the working directory.
  return OpenOwnerOnlyDirectoryAt(AT_FDCWD, path, path);
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  // The error_code overload reports failure instead of throwing, and that report is dropped.
  std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ListDirectoryNames(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) RaiseFileError("Unable to read directory", dir, errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, so only a reset errno tells them
    // apart.
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (!e) {
      if (errno != 0) RaiseFileError("Unable to read directory", dir, errno);
      break;
    }
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::string ReadWholeFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) RaiseFileError("Unable to open file", path, errno);
  std::string out;
  char buf[65536];
  for (;;) {
    // Loops until read returns 0; a read interrupted with EINTR is retried through the loop.
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      RaiseFileError("Unable to read file", path, errno);
    }
  }
  return out;
}

std::uint64_t MonotonicMilliseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, tv_sec 5 and tv_nsec 250000000 give 5250 ms.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::string NewGuidText() {
  unsigned char b[16];
  size_t got = 0;
  while (got < sizeof b) {
    // getrandom may return fewer bytes than asked, so the loop keeps filling from the offset got.
    const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Unable to create a GUID: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  // For example, b[6] 0xA7 becomes 0x47.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 dashes and the terminating NUL make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

std::string QueueName(std::string_view printer_name) {
  std::string q(printer_name);
  for (char& c : q) {
    // "Office Laser 2" becomes "Office_Laser_2"; other blanks such as tabs stay.
    if (c == ' ') c = '_';
  }
  return q;
}

}  // namespace zovk
