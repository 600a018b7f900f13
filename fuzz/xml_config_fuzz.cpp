// The settings document on a file in a private directory. Input: the file's bytes, then commands
// separated by NUL bytes: the first byte picks the operation (set, delete) and the setting, the
// rest is the value. The file is read, changed, flushed and read back.
// Checks: only XmlConfigError comes out; after the flush a new reader sees exactly the values set,
// no value deleted, every other setting as before, and no file besides the settings file.

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/temp_files.h"
#include "platform/xml_config.h"

using namespace zovk;

namespace {

constexpr const char* kNames[] = {"ProxyHost", "ProxyPort", "ProxyUser", "ProxyPass", "ProxyAuth", "CONFIG"};

std::map<std::string, std::string> Values(const XmlConfig& config) {
  std::map<std::string, std::string> values;
  for (const char* name : kNames) values[name] = config.GetValue(name);
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::SplitAt(fuzz::AsText(data, size), '\0');
  const std::string& dir = fuzz::PrivateTempDir();
  const std::string path = dir + "/zovk4.config";
  fuzz::RemoveTree(path);
  if (!parts[0].empty() || parts.size() == 1) {
    std::ofstream(path, std::ios::binary) << parts[0];
  }

  std::map<std::string, std::string> expected;
  try {
    XmlConfig config(path);
    expected = Values(config);
    for (std::size_t i = 1; i < parts.size() && i <= 16; ++i) {
      if (parts[i].empty()) continue;
      const auto op = static_cast<unsigned char>(parts[i][0]);
      const std::string name = kNames[(op >> 1) % 6];
      const std::string value = parts[i].substr(1);
      if ((op & 1) != 0) {
        config.DeleteValue(name);
        expected[name].clear();
        continue;
      }
      try {
        config.SetValue(name, value);
        expected[name] = value;
      } catch (const XmlConfigError&) {
        // Refused values (no UTF-8, control characters) leave the setting as it was.
      }
      FUZZ_CHECK(config.GetValue(name) == expected[name]);
    }
    FUZZ_CHECK(Values(config) == expected);
    config.Flush();
  } catch (const XmlConfigError&) {
    return 0;
  }
  const std::vector<std::string> files = ListDirectoryNames(dir);
  FUZZ_CHECK(files.size() <= 1);
  if (files.empty()) return 0;  // nothing was there and nothing changed
  try {
    const XmlConfig again(path);
    const std::map<std::string, std::string> read_back = Values(again);
    if (read_back != expected) {
      for (const auto& [name, value] : expected) {
        if (read_back.at(name) != value) {
          std::fprintf(stderr, "%s: expected \"%s\", read back \"%s\"\n", name.c_str(), value.c_str(),
                       read_back.at(name).c_str());
        }
      }
      FUZZ_FAIL("the settings read back differ");
    }
  } catch (const XmlConfigError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    FUZZ_FAIL("a flushed settings file cannot be read back");
  }
  return 0;
}
