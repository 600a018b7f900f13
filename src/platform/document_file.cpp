/*
 * Creates a new owner-only document file when constructed, and closes and unlinks it when
 * destroyed.
 */
#include "platform/document_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/temp_files.h"

namespace zovk {

DocumentFile::DocumentFile(std::string path) : path_(std::move(path)) {
  // With O_CREAT, O_EXCL fails on any existing entry, including a link, so an old file is never
  // reused.
  fd_.reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
  if (!fd_.valid()) RaiseFileError("Unable to create file", path_, errno);
}

DocumentFile::~DocumentFile() {
  fd_.reset();
  ::unlink(path_.c_str());
}

}  // namespace zovk
