#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zovk {

// A failed exchange: connection, TLS handshake, proxy, time-out or a broken response.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// TLS versions as a bit set.
enum TlsVersion : unsigned {
  kSsl2 = 1,
  kSsl3 = 2,
  kTls1 = 4,
  kTls11 = 8,
  kTls12 = 16,
};
constexpr unsigned kTls10To12 = kTls1 | kTls11 | kTls12;

enum class ProxyAuth { kNone, kBasic, kNtlm, kDigest };

// One HTTP/HTTPS client; each request creates its own. Certificates are always verified.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  virtual void SetVersions(unsigned versions) = 0;
  virtual unsigned Versions() const = 0;
  // Sends `host` as the TLS server name. Without this call no server name goes out.
  virtual void SetServerName(const std::string& host) = 0;
  // The TLS server name for a host reached through a redirect: the rule gets the URL then
  // contacted and gives the name to send ("" for none). Without a rule none goes out there.
  using ServerNameRule = std::function<std::string(const std::string& url)>;
  virtual void SetServerNameRule(ServerNameRule rule) = 0;
  // Inactivity limit of one socket operation.
  virtual void SetSocketTimeout(int milliseconds) = 0;
  virtual void SetUserAgent(const std::string& user_agent) = 0;
  // Accept-Encoding "gzip, deflate" and decoding of such answers.
  virtual void SetUseCompression(bool on) = 0;

  virtual void SetHttpProxy(const std::string& host) = 0;
  // Only 1 to 65535 is taken; otherwise the port stays (3128 for a new client).
  virtual void SetHttpProxyPort(int port) = 0;
  virtual void SetHttpProxyUsername(const std::string& user) = 0;
  virtual void SetHttpProxyPassword(const std::string& password) = 0;
  virtual void SetHttpProxyAuth(ProxyAuth auth) = 0;

  // Each appends the response body to `body` and returns the status code; raises HttpError.
  virtual int Get(const std::string& url, std::string& body) = 0;
  // An application/x-www-form-urlencoded POST of `fields` (name, value).
  virtual int PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                       std::string& body) = 0;

  // Header lines ("Name: value") of the last response only.
  virtual const std::vector<std::string>& ResponseHeaders() const = 0;

  virtual void Close() = 0;
};

class HttpClientFactory {
 public:
  virtual ~HttpClientFactory() = default;
  virtual std::unique_ptr<HttpClient> Create() = 0;
};

}  // namespace zovk
