#pragma once

// Builders of job container bytes for tests.

#include <cstdint>
#include <string>
#include <vector>

namespace zovk::testing {

inline std::string Le32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
          static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
}

// "cpj" 2, N, B, then `rest` (B need not match it).
inline std::string SingleJob(std::int32_t n, std::int32_t b, const std::string& rest) {
  return std::string("cpj\x02", 4) + Le32(n) + Le32(b) + rest;
}

// "cpjg" 2, C, the end offsets, then `data`.
inline std::string JobGroup(const std::vector<std::int32_t>& ends, const std::string& data,
                            std::int32_t count = -1) {
  std::string bytes =
      std::string("cpjg\x02", 5) + Le32(count < 0 ? static_cast<std::int32_t>(ends.size()) : count);
  for (const auto end : ends) bytes += Le32(end);
  return bytes + data;
}

}  // namespace zovk::testing
