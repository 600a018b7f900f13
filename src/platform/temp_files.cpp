#include "platform/temp_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zovk {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

[[noreturn]] void RaiseFileError(const std::string& what, const std::string& path, int err) {
  throw FileError(what + " \"" + path + "\": " + std::strerror(err));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

std::string TempDirectory() {
  std::string dir;
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    dir = Env(name);
    if (!dir.empty()) break;
  }
  if (dir.empty()) dir = "/tmp/";
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string SaveBytesToTempFile(const std::string& name, std::string_view bytes) {
  const std::string path = TempDirectory() + name;
  // No O_TRUNC here: the owner must be checked before anything of the file changes.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ELOOP) throw FileError("Unable to create file \"" + path + "\": it is a symbolic link");
    RaiseFileError("Unable to create file", path, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseFileError("Unable to create file", path, errno);
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    throw FileError("Unable to create file \"" + path + "\": it is not a regular file of this user");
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
  if (::close(fd.release()) != 0) RaiseFileError("Unable to write file", path, errno);
  return path;
}

std::string NewGuidText() {
  unsigned char b[16];
  size_t got = 0;
  while (got < sizeof b) {
    const ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Unable to create a GUID: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

std::string QueueName(std::string_view printer_name) {
  std::string q(printer_name);
  for (char& c : q) {
    if (c == ' ') c = '_';
  }
  return q;
}

}  // namespace zovk
