#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zovk {

inline constexpr std::string_view SingleJobMarker{"cpj\x02", 4};
inline constexpr std::string_view JobGroupMarker{"cpjg\x02", 5};
inline constexpr std::size_t SingleJobDataOffset = 12;

// At least 12 bytes that begin with the single-job or the job-group marker.
bool HasJobContainerMarker(std::string_view body);

// A downloaded job container cut into its job records. The records are views into the one body
// the container holds; nothing is copied.
class JobContainer {
 public:
  // Takes `body` over when it is a container whose declared sizes all lie inside it; otherwise
  // returns nothing and leaves `body` as it was.
  static std::optional<JobContainer> Parse(std::string& body);

  std::size_t RecordCount() const { return count_; }
  // Record `k` (0-based); valid as long as the container lives.
  std::string_view Record(std::size_t k) const;

 private:
  explicit JobContainer(std::string body) : body_(std::move(body)) {}

  std::string body_;
  bool group_ = false;
  std::size_t count_ = 0;
  std::size_t single_length_ = 0;  // the rest of a single job's record (B)
};

}  // namespace zovk
