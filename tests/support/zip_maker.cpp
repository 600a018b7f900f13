/*
 * Converts a list of ZipEntry values to a JSON entry list, writes it next to the target path and
 * runs makezip.py to build the archive from it. ZipBytes does the same inside a scratch directory
 * and returns the archive's bytes.
 */
#include "support/zip_maker.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/posix_process.h"
#include "support/sandbox.h"

namespace zovk::testing {
namespace {

// A JSON string. In `bytes` mode every byte is one code point (0-255), so any bytes pass; otherwise
// the text is taken as UTF-8.
std::string JsonString(const std::string& s, bool bytes = false) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || (bytes && c >= 0x80)) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

// Each entry takes the first kind that applies, in this order: many, symlink, directory, zeros,
// from_file, then text. An entry with both zeros and from_file is therefore written as zeros. Only
// text is encoded in bytes mode.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  std::string list = "[";
  for (const ZipEntry& e : entries) {
    if (list.size() > 1) list += ",";
    if (e.many > 0) {
      list += "{\"many\":" + std::to_string(e.many) + ",\"prefix\":" + JsonString(e.name) +
              ",\"suffix\":" + JsonString(e.text) + "}";
    } else if (!e.symlink.empty()) {
      list += "{\"name\":" + JsonString(e.name) + ",\"symlink\":" + JsonString(e.symlink) + "}";
    } else if (e.directory) {
      list += "{\"name\":" + JsonString(e.name) + ",\"dir\":true}";
    } else if (e.zeros > 0) {
      list += "{\"name\":" + JsonString(e.name) + ",\"zeros\":" + std::to_string(e.zeros) + "}";
    } else if (!e.from_file.empty()) {
      list += "{\"name\":" + JsonString(e.name) + ",\"file\":" + JsonString(e.from_file) + "}";
    } else {
      list += "{\"name\":" + JsonString(e.name) + ",\"text\":" + JsonString(e.text, true) + "}";
    }
  }
  list += "]";
  const std::string list_path = path + ".entries.json";
  {
    std::ofstream out(list_path, std::ios::binary);
    out << list;
  }
  PosixProcessRunner runner;
  const int rc = runner.Run({Python3(), SandboxScript("makezip.py"), path, list_path});
  // The entry list is removed before the exit status is checked, so it is gone whether or not the
  // script succeeded.
  std::remove(list_path.c_str());
  if (rc != 0) throw std::runtime_error("makezip.py failed for " + path);
}

std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  // The returned string is built before dir is destroyed, so the archive is read back before the
  // scratch directory goes away.
  const ScratchDir dir("zovk-zip");
  const std::string path = dir.path() + "/a.zip";
  MakeZip(path, entries);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zovk::testing
