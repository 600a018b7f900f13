// A job record splits into views inside itself that cover it exactly: length, content, kind, info.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/bytes.h"
#include "printing/job_record.h"

using namespace zovk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that AddressSanitizer sees any read past the record.
  const std::string input(fuzz::AsText(data, size));
  const std::string_view record(input);
  std::string why;
  const std::optional<JobRecord> parsed = ParseJobRecord(record, why);
  if (!parsed) {
    FUZZ_CHECK(!why.empty());
    const bool broken = record.size() < 5 || ReadLeInt32(record.substr(0, 4)) < 0 ||
                        static_cast<std::uint64_t>(ReadLeInt32(record.substr(0, 4))) > record.size() - 5;
    FUZZ_CHECK(broken);
    return 0;
  }
  const std::int32_t n = ReadLeInt32(record.substr(0, 4));
  FUZZ_CHECK(n >= 0 && parsed->content.size() == static_cast<std::size_t>(n));
  FUZZ_CHECK(fuzz::ViewInside(parsed->content, record) && fuzz::ViewInside(parsed->info, record));
  FUZZ_CHECK(parsed->content.data() == record.data() + 4);
  FUZZ_CHECK(parsed->kind == static_cast<unsigned char>(record[4 + parsed->content.size()]));
  FUZZ_CHECK(parsed->info.data() == record.data() + 5 + parsed->content.size());
  FUZZ_CHECK(4 + parsed->content.size() + 1 + parsed->info.size() == record.size());
  return 0;
}
