#pragma once

#include <functional>
#include <memory>
#include <string>

#include "exchange/proxy_application.h"
#include "platform/http_client.h"

namespace zovk {

// The TLS server name for `url`: its host when the protocol is written "https" or "HTTPS" and
// the host is no IPv4 literal; otherwise none ("").
std::string TlsServerName(const std::string& url);

// One exchange with the web application: the client set up for the URL, the proxy, the
// attempts with their TLS fallback ladder, and the release of the client.
class RequestFrame {
 public:
  // One attempt: the request's operation on the set-up client; appends the body, returns the status.
  using Attempt = std::function<int(HttpClient& client, std::string& body)>;

  // Creates and sets up the client. Raises whatever the set-up raises.
  RequestFrame(HttpClientFactory& http, const std::string& url, int socket_timeout_ms);
  ~RequestFrame();
  RequestFrame(const RequestFrame&) = delete;
  RequestFrame& operator=(const RequestFrame&) = delete;

  void ApplyProxy(const ProxySettingReader& read);

  // The first attempt with the set-up versions, then TLS 1.2, TLS 1.0, TLS 1.1, SSL 3.0 and
  // SSL 2.0 alone, each only when the attempt before raised. The status of the first attempt
  // that did not raise; -1 when all six raised.
  int RunAttempts(const Attempt& attempt);

  // Why the first attempt raised. The later steps offer single old versions that today's TLS
  // libraries refuse (or cannot offer at all), so their reasons hide the real one, such as a
  // certificate that does not verify.
  const std::string& FirstFailure() const { return first_failure_; }
  // Everything every attempt wrote, in order.
  std::string& Body() { return body_; }
  const std::vector<std::string>& ResponseHeaders() const { return client_->ResponseHeaders(); }

  // Closes and frees the client and frees the body; later calls do nothing.
  void Release() noexcept;

 private:
  std::unique_ptr<HttpClient> client_;
  std::string body_;
  std::string first_failure_;
};

}  // namespace zovk
