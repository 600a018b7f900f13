#pragma once

#include <string>

namespace zovk {

// Reads (empty value), deletes ("delete") or stores one key of the proxy settings file.
// Raises when the file cannot be read, parsed or written.
std::string ProxySetting(const std::string& name, const std::string& value);

// Reads one key; the request's view of the store.
std::string ReadStoredProxySetting(const std::string& key);

// Full path of the settings file, formed from XDG_CONFIG_HOME / HOME.
std::string ProxySettingsPath();

}  // namespace zovk
