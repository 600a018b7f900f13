#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace zovk {

// Settings of the factory that the program leaves at their defaults; tests use them to reach
// their local servers under other names.
struct CurlHttpOptions {
  // CURLOPT_RESOLVE entries, e.g. "zovk.test:8443:127.0.0.1".
  std::vector<std::string> resolve;
};

// HttpClient on libcurl with OpenSSL.
class CurlHttpClientFactory : public HttpClientFactory {
 public:
  CurlHttpClientFactory() = default;
  explicit CurlHttpClientFactory(CurlHttpOptions options) : options_(std::move(options)) {}
  std::unique_ptr<HttpClient> Create() override;

 private:
  CurlHttpOptions options_;
};

// The body of an application/x-www-form-urlencoded POST: "name=value" pairs joined by "&", every
// byte percent-encoded (upper-case hex) except ASCII letters, digits and "-", ".", "_", "~".
std::string EncodeFormFields(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace zovk
