/*
 * Writes `bytes` to a new file made by mkostemp beside `path` (owner-only, close-on-exec), flushes
 * it with fsync, closes it and renames it over `path`, so a reader sees either the old file or the
 * whole new one. Any failure after the temporary exists unlinks it and raises FileError naming
 * `path`.
 */
#include "platform/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/temp_files.h"
#include "platform/unique_fd.h"

namespace zovk {

void ReplaceOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) RaiseFileError("Unable to create file", temp, errno);
  int err = 0;
  // A short write resumes after the bytes already written; EINTR retries, and any other error ends
  // the loop with `err` set.
  for (size_t done = 0; done < bytes.size() && err == 0;) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      err = errno;
    }
  }
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  // release() hands the descriptor to close here so that its result can be checked and UniqueFd
  // does not close it again.
  if (::close(fd.release()) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    RaiseFileError("Unable to write file", path, err);
  }
}

}  // namespace zovk
