#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/http_client.h"

namespace zovk {

inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{1} << 30;  // 1 GiB

// Settings of the factory that the program leaves at their defaults; tests use them to reach
// their local servers under other names.
struct CurlHttpOptions {
  // CURLOPT_RESOLVE entries, e.g. "zovk.test:8443:127.0.0.1".
  std::vector<std::string> resolve;
  // The body string a request appends to never grows past this (decoded bytes); a response that
  // would pass it is stopped and the attempt raises.
  std::size_t max_body_bytes = kMaxResponseBodyBytes;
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
