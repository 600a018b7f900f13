#pragma once

// Builds job records and job containers byte by byte, for tests, the demo and the benchmarks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zovk::testing {

inline std::string LeInt32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFFu);
  return s;
}

// Content length, content, printer kind byte, printer information.
inline std::string JobRecordBytes(std::string_view content, unsigned char kind, std::string_view info = {}) {
  std::string r = LeInt32(static_cast<std::int32_t>(content.size()));
  r.append(content);
  r.push_back(static_cast<char>(kind));
  r.append(info);
  return r;
}

// "cpj" 0x02, N, B, then the rest of the record (B bytes).
inline std::string SingleJobContainer(std::string_view record) {
  std::string c("cpj\x02", 4);
  c.append(record.substr(0, 4));
  c += LeInt32(static_cast<std::int32_t>(record.size() - 4));
  c.append(record.substr(4));
  return c;
}

// "cpj" 0x02, N, B, then `rest` as given (B need not match it).
inline std::string SingleJob(std::int32_t n, std::int32_t b, std::string_view rest) {
  return std::string("cpj\x02", 4) + LeInt32(n) + LeInt32(b) + std::string(rest);
}

// "cpjg" 0x02, C (the number of ends unless given), the end offsets, then `data` as given.
inline std::string JobGroup(const std::vector<std::int32_t>& ends, std::string_view data,
                            std::int32_t count = -1) {
  std::string bytes =
      std::string("cpjg\x02", 5) + LeInt32(count < 0 ? static_cast<std::int32_t>(ends.size()) : count);
  for (const auto end : ends) bytes += LeInt32(end);
  return bytes + std::string(data);
}

// "cpjg" 0x02, count, cumulative end offsets, the records one after the other.
inline std::string JobGroupContainer(const std::vector<std::string>& records) {
  std::string c("cpjg\x02", 5);
  c += LeInt32(static_cast<std::int32_t>(records.size()));
  std::int32_t end = 0;
  for (const auto& r : records) c += LeInt32(end += static_cast<std::int32_t>(r.size()));
  for (const auto& r : records) c += r;
  return c;
}

}  // namespace zovk::testing
