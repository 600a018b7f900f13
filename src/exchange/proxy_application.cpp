#include "exchange/proxy_application.h"

#include <charconv>
#include <stdexcept>

#include "entry/proxy_setting.h"

namespace zovk {
namespace {

int ParseInteger(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last || (first != text.data() && *first == '-')) {
    throw std::invalid_argument("\"" + text + "\" is an invalid integer");
  }
  return value;
}

}  // namespace

void ApplyProxySettings(HttpClient& client, const ProxySettingReader& read) {
  const std::string host = read("ProxyHost");
  if (host.empty()) return;
  client.SetHttpProxy(host);
  if (const std::string port = read("ProxyPort"); !port.empty()) client.SetHttpProxyPort(ParseInteger(port));
  if (const std::string user = read("ProxyUser"); !user.empty()) client.SetHttpProxyUsername(user);
  if (const std::string password = read("ProxyPass"); !password.empty())
    client.SetHttpProxyPassword(password);
  const std::string auth = read("ProxyAuth");
  if (auth == "NTLM") {
    client.SetHttpProxyAuth(ProxyAuth::kNtlm);
  } else if (auth == "DIGEST") {
    client.SetHttpProxyAuth(ProxyAuth::kDigest);
  } else if (auth == "BASIC") {
    client.SetHttpProxyAuth(ProxyAuth::kBasic);
  }
}

std::string ReadStoredProxySetting(const std::string& key) { return ProxySetting(key, ""); }

}  // namespace zovk
