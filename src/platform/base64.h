#pragma once

#include <string>
#include <string_view>

namespace zovk {

// Standard Base64 (RFC 4648), padded, without line breaks.
std::string EncodeBase64(std::string_view bytes);

}  // namespace zovk
