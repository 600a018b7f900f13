#pragma once

#include <functional>
#include <string>

#include "platform/unique_fd.h"

namespace zovk {

// Gives the full path at which a job file of the given name is to be written.
using JobFilePath = std::function<std::string(const std::string& name)>;

// A document drawn to disk before it is handed to the printer: created new and owner-only (0600)
// at its path, never through a symbolic link or over an existing file, and removed when the owner
// goes out of scope, whether the document went out or not.
class DocumentFile {
 public:
  // Raises FileError when the file cannot be created.
  explicit DocumentFile(std::string path);
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_.get(); }

 private:
  std::string path_;
  UniqueFd fd_;
};

}  // namespace zovk
