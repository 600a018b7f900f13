// Scaffolding until the libcurl client lands; that work deletes this file.
#include <stdexcept>

#include "platform/curl_http_client.h"

namespace zovk {
std::unique_ptr<HttpClient> CurlHttpClientFactory::Create() { throw std::logic_error("not built yet"); }
}  // namespace zovk
