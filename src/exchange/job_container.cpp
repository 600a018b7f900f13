/*
 * Validates a downloaded job container and exposes its job records as views into the body it takes
 * over. Parse checks every declared size against the body length before any record is read, so
 * Record slices without checks. A single job is rearranged once, so that its record is one run of
 * bytes.
 */
#include "exchange/job_container.h"

#include <algorithm>

#include "platform/bytes.h"

namespace zovk {
namespace {

constexpr std::size_t kGroupCountOffset = 5;
constexpr std::size_t kGroupTableOffset = 9;

std::int32_t IntAt(std::string_view body, std::size_t offset) { return ReadLeInt32(body.substr(offset, 4)); }

}  // namespace

bool HasJobContainerMarker(std::string_view body) {
  return body.size() >= SingleJobDataOffset &&
         (body.starts_with(SingleJobMarker) || body.starts_with(JobGroupMarker));
}

std::optional<JobContainer> JobContainer::Parse(std::string& body) {
  if (!HasJobContainerMarker(body)) return std::nullopt;
  const std::string_view view(body);
  // 64-bit sums: no declared size can wrap around.
  const auto size = static_cast<std::int64_t>(body.size());
  if (view.starts_with(JobGroupMarker)) {
    const std::int32_t count = IntAt(view, kGroupCountOffset);
    std::size_t records = 0;
    // A count of zero or less yields a container with no records, not a failure.
    if (count > 0) {
      // Example: a count of 3 puts the data at 9 + 12 = 21; each table entry is the end offset of
      // one record, counted from that start.
      const std::int64_t data_start = static_cast<std::int64_t>(kGroupTableOffset) + 4 * std::int64_t{count};
      if (data_start > size) return std::nullopt;
      std::int64_t previous_end = 0;
      for (std::int32_t k = 0; k < count; ++k) {
        const std::int64_t end = IntAt(view, kGroupTableOffset + 4 * static_cast<std::size_t>(k));
        // The ends may not decrease and must stay inside the body, so every begin and length in
        // Record is in range.
        if (end < previous_end || data_start + end > size) return std::nullopt;
        previous_end = end;
      }
      records = static_cast<std::size_t>(count);
    }
    JobContainer container(std::move(body));
    container.group_ = true;
    container.count_ = records;
    return container;
  }
  const std::int32_t rest = IntAt(view, 8);
  // The rest runs from offset 12, so it must fit in the body size minus 12.
  if (rest < 0 || static_cast<std::int64_t>(SingleJobDataOffset) + rest > size) return std::nullopt;
  JobContainer container(std::move(body));
  // The record is N (bytes 4 to 7) followed by the rest from offset 12: N moves next to the rest,
  // over B, so the record is one run of bytes.
  std::copy_n(container.body_.begin() + 4, 4, container.body_.begin() + 8);
  container.count_ = 1;
  container.single_length_ = static_cast<std::size_t>(rest);
  return container;
}

std::string_view JobContainer::Record(std::size_t k) const {
  const std::string_view view(body_);
  // These are N and the rest, 4 + B bytes from offset 8, once Parse has made the copy.
  if (!group_) return view.substr(8, 4 + single_length_);
  const std::size_t data_start = kGroupTableOffset + 4 * count_;
  const auto end_at = [&](std::size_t i) {
    return static_cast<std::size_t>(IntAt(view, kGroupTableOffset + 4 * i));
  };
  // Record 0 starts at the data start; record k starts where record k-1 ends.
  const std::size_t begin = k == 0 ? 0 : end_at(k - 1);
  return view.substr(data_start + begin, end_at(k) - begin);
}

}  // namespace zovk
