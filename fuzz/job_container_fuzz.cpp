// The job container split against its size rules: the records are views into the body, in order,
// each one as long as the table (or the single job's length) says, and a refused body stays as it was.

#include <cstdint>
#include <string>

#include "exchange/job_container.h"
#include "fuzz_support.h"
#include "platform/bytes.h"

using namespace zovk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::AsText(data, size));
  std::string body = input;
  const std::optional<JobContainer> container = JobContainer::Parse(body);
  if (!container) {
    FUZZ_CHECK(body == input);
    return 0;
  }
  FUZZ_CHECK(HasJobContainerMarker(input));
  if (input.starts_with(JobGroupMarker)) {
    const std::int32_t count = ReadLeInt32(std::string_view(input).substr(5, 4));
    FUZZ_CHECK(container->RecordCount() == (count > 0 ? static_cast<std::size_t>(count) : 0));
    const std::size_t data_start = 9 + 4 * container->RecordCount();
    FUZZ_CHECK(data_start <= input.size());
    std::size_t offset = data_start;
    const char* previous_end = nullptr;
    for (std::size_t k = 0; k < container->RecordCount(); ++k) {
      const std::string_view record = container->Record(k);
      const auto end = static_cast<std::int64_t>(ReadLeInt32(std::string_view(input).substr(9 + 4 * k, 4)));
      FUZZ_CHECK(end >= 0 && static_cast<std::size_t>(end) + data_start <= input.size());
      // Contiguous: each record starts where the previous one ended.
      FUZZ_CHECK(data_start + static_cast<std::size_t>(end) == offset + record.size());
      FUZZ_CHECK(record == std::string_view(input).substr(offset, record.size()));
      if (previous_end != nullptr) FUZZ_CHECK(record.data() == previous_end);
      previous_end = record.data() + record.size();
      offset += record.size();
    }
    FUZZ_CHECK(offset <= input.size());
    // The records lie in one body: first to last is one run of bytes inside it.
    if (container->RecordCount() > 1) {
      const std::string_view first = container->Record(0);
      const std::string_view last = container->Record(container->RecordCount() - 1);
      FUZZ_CHECK(last.data() + last.size() - first.data() ==
                 static_cast<std::ptrdiff_t>(offset - data_start));
    }
  } else {
    FUZZ_CHECK(input.starts_with(SingleJobMarker));
    FUZZ_CHECK(container->RecordCount() == 1);
    const std::int32_t rest = ReadLeInt32(std::string_view(input).substr(8, 4));
    FUZZ_CHECK(rest >= 0 && 12 + static_cast<std::size_t>(rest) <= input.size());
    const std::string_view record = container->Record(0);
    FUZZ_CHECK(record.size() == 4 + static_cast<std::size_t>(rest));
    FUZZ_CHECK(record.substr(0, 4) == std::string_view(input).substr(4, 4));
    FUZZ_CHECK(record.substr(4) == std::string_view(input).substr(12, static_cast<std::size_t>(rest)));
  }
  return 0;
}
