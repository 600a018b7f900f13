/*
 * Splits a job record into its content, printer kind and info text, checking the length field
 * against the record size first.
 */
#include "printing/job_record.h"

#include <cstdint>

#include "platform/bytes.h"

namespace zovk {

std::optional<JobRecord> ParseJobRecord(std::string_view record, std::string& why) {
  if (record.size() < 5) {
    why = "it is shorter than 5 bytes.";
    return std::nullopt;
  }
  const std::int32_t n = ReadLeInt32(record.substr(0, 4));
  if (n < 0) {
    why = "its content length is negative.";
    return std::nullopt;
  }
  // Five bytes go to the length field and the kind byte, so the kind byte must still follow the
  // content.
  if (static_cast<std::uint64_t>(n) > record.size() - 5) {
    why = "its content length runs past the end of the record.";
    return std::nullopt;
  }
  const auto len = static_cast<std::size_t>(n);
  return JobRecord{record.substr(4, len), static_cast<unsigned char>(record[4 + len]),
                   record.substr(5 + len)};
}

}  // namespace zovk
