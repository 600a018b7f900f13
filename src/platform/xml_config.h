#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace zovk {

class XmlConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A small settings document: values are attributes of the root element. Whatever else the file
// holds is kept and written back. Opening reads and parses the file when it exists; otherwise
// the document is an empty root element "CONFIG" and nothing is written until Flush.
// Flush writes only a modified document: to a new owner-only file beside the target, then
// renamed over it, so the file is never seen half written. A symbolic link stays: the file it
// leads to is the one replaced. Anything but a regular file (a FIFO, a device) is refused when
// opened, without waiting on it. Values never appear in messages.
class XmlConfig {
 public:
  explicit XmlConfig(std::string path);  // raises XmlConfigError
  ~XmlConfig();
  XmlConfig(const XmlConfig&) = delete;
  XmlConfig& operator=(const XmlConfig&) = delete;

  std::string GetValue(const std::string& name) const;  // empty when there is no such attribute
  void SetValue(const std::string& name, const std::string& value);
  void DeleteValue(const std::string& name);
  void Flush();  // raises XmlConfigError

 private:
  struct Doc;
  std::string path_;
  std::unique_ptr<Doc> doc_;
  bool modified_ = false;
};

}  // namespace zovk
