/*
 * Finds the settings file under XDG_CONFIG_HOME, or under HOME's .config when that variable is
 * empty, and reads, deletes or stores one key in it. Every call opens the file anew and flushes
 * it, even for a read, so nothing is held between calls; the TfrmMain members and the request
 * reader all go through ProxySetting.
 */
#include "entry/proxy_setting.h"

#include <sys/stat.h>

#include "app_texts.h"
#include "entry/main_window.h"
#include "platform/text.h"
#include "platform/xml_config.h"

namespace zovk {

namespace {

std::string WithSlash(std::string dir) {
  // An empty directory stays empty, so an empty HOME yields the relative path ".config/".
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string SettingsDirectory() {
  std::string base = GetEnv("XDG_CONFIG_HOME");
  // Example: HOME=/home/u gives "/home/u/.config/", then the AppTitle directory.
  base = base.empty() ? WithSlash(GetEnv("HOME")) + ".config/" : WithSlash(base);
  return base + AppTitle + "/";
}

}  // namespace

std::string ProxySettingsPath() { return SettingsDirectory() + ConfigFileName; }

std::string ProxySetting(const std::string& name, const std::string& value) {
  const std::string dir = SettingsDirectory();
  // One level only; when it exists or cannot be made, writing the file reports the problem.
  ::mkdir(dir.substr(0, dir.size() - 1).c_str(), 0700);

  XmlConfig config(dir + ConfigFileName);
  std::string result;
  if (value.empty()) {
    result = config.GetValue(name);
  } else if (value == "delete") {
    config.DeleteValue(name);
  } else {
    config.SetValue(name, value);
  }
  config.Flush();
  return result;
}

std::string ReadStoredProxySetting(const std::string& key) { return ProxySetting(key, ""); }

std::string TfrmMain::ReadProxySetting(const std::string& key) { return ReadStoredProxySetting(key); }

void TfrmMain::StoreProxySetting(const std::string& key, const std::string& value) {
  ProxySetting(key, value);
}

}  // namespace zovk
