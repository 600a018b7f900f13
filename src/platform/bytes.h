#pragma once

#include <cstdint>
#include <string_view>

namespace zovk {

// Four bytes as a little-endian signed 32-bit integer; any other length gives 0.
std::int32_t ReadLeInt32(std::string_view four_bytes);

}  // namespace zovk
