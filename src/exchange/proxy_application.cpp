/*
 * Copies the stored proxy keys onto one HTTP client, reading each key through the given reader.
 */
#include "exchange/proxy_application.h"

#include "platform/int_text.h"

namespace zovk {

void ApplyProxySettings(HttpClient& client, const ProxySettingReader& read) {
  const std::string host = read("ProxyHost");
  if (host.empty()) return;
  client.SetHttpProxy(host);
  // An empty port, user or password leaves that setting of the client untouched.
  if (const std::string port = read("ProxyPort"); !port.empty()) client.SetHttpProxyPort(StrToInt(port));
  if (const std::string user = read("ProxyUser"); !user.empty()) client.SetHttpProxyUsername(user);
  if (const std::string password = read("ProxyPass"); !password.empty())
    client.SetHttpProxyPassword(password);
  const std::string auth = read("ProxyAuth");
  // The match is exact and case-sensitive; any other value, empty included, sets no auth scheme.
  if (auth == "NTLM") {
    client.SetHttpProxyAuth(ProxyAuth::kNtlm);
  } else if (auth == "DIGEST") {
    client.SetHttpProxyAuth(ProxyAuth::kDigest);
  } else if (auth == "BASIC") {
    client.SetHttpProxyAuth(ProxyAuth::kBasic);
  }
}

}  // namespace zovk
