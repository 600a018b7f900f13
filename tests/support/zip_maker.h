#pragma once

// Real ZIP archives for tests, written by python3's zipfile (tests/sandbox/makezip.py).

#include <cstdint>
#include <string>
#include <vector>

namespace zovk::testing {

struct ZipEntry {
  std::string name;
  std::string text;         // the file's bytes
  std::string symlink;      // when set: the entry is a symbolic link to this target
  std::uint64_t zeros = 0;  // when set: that many zero bytes instead of text
  std::string from_file;    // when set: the bytes of this file, streamed
  bool directory = false;
  int many = 0;  // when set: `many` empty files named name + i + text
};

inline ZipEntry File(const std::string& name, const std::string& text) {
  return ZipEntry{name, text, "", 0, "", false, 0};
}
inline ZipEntry Symlink(const std::string& name, const std::string& target) {
  return ZipEntry{name, "", target, 0, "", false, 0};
}
inline ZipEntry Zeros(const std::string& name, std::uint64_t count) {
  return ZipEntry{name, "", "", count, "", false, 0};
}
inline ZipEntry FromFile(const std::string& name, const std::string& path) {
  return ZipEntry{name, "", "", 0, path, false, 0};
}
// `count` empty files: prefix + 0 + suffix, prefix + 1 + suffix, ...
inline ZipEntry Many(const std::string& prefix, int count, const std::string& suffix) {
  return ZipEntry{prefix, suffix, "", 0, "", false, count};
}

// Writes the archive to `path`; raises std::runtime_error when python3 fails.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// The archive's bytes.
std::string ZipBytes(const std::vector<ZipEntry>& entries);

}  // namespace zovk::testing
