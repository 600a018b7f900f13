#pragma once

#include <memory>

#include "platform/http_client.h"

namespace zovk {

// HttpClient on libcurl with OpenSSL.
class CurlHttpClientFactory : public HttpClientFactory {
 public:
  std::unique_ptr<HttpClient> Create() override;
};

}  // namespace zovk
