#pragma once

#include <string>
#include <string_view>

namespace zovk {

// Standard Base64 (RFC 4648), padded, without line breaks.
std::string EncodeBase64(std::string_view bytes);
// Inverse of EncodeBase64; raises std::invalid_argument on malformed text.
std::string DecodeBase64(std::string_view text);

}  // namespace zovk
