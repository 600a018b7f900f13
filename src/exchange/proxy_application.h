#pragma once

#include <functional>
#include <string>

#include "platform/http_client.h"

namespace zovk {

// Reads one key of the proxy settings ("ProxyHost", ...); empty when not set.
using ProxySettingReader = std::function<std::string(const std::string& key)>;

// Hands the stored proxy to `client`. Nothing else is read when "ProxyHost" is empty.
// A "ProxyPort" that is no integer raises std::invalid_argument.
void ApplyProxySettings(HttpClient& client, const ProxySettingReader& read);

}  // namespace zovk
