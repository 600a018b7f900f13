/*
 * Bytes 01 00 00 80 read as 0x80000001, which is -2147483647.
 */
#include "platform/bytes.h"

namespace zovk {

std::int32_t ReadLeInt32(std::string_view b) {
  if (b.size() != 4) return 0;
  const auto u = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])); };
  return static_cast<std::int32_t>(u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24));
}

}  // namespace zovk
