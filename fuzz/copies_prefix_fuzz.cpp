// The copies prefix: the printer data is always a suffix of the content, and the count is the
// digits after "PCC=" exactly.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/int_text.h"
#include "printing/copies_prefix.h"

using namespace zovk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::AsText(data, size));
  const std::string_view content(input);
  RawData raw;
  try {
    raw = ParseCopiesPrefix(content);
  } catch (const ConvertError&) {
    // Only a prefix without usable digits may raise.
    FUZZ_CHECK(content.starts_with("PCC="));
    return 0;
  }
  FUZZ_CHECK(fuzz::ViewInside(raw.data, content));
  FUZZ_CHECK(raw.data.data() + raw.data.size() == content.data() + content.size() || raw.data.empty());
  FUZZ_CHECK(content.ends_with(raw.data));
  if (content.size() <= 6 || !content.starts_with("PCC=")) {
    FUZZ_CHECK(raw.copies == 1 && raw.data.size() == content.size());
    return 0;
  }
  std::size_t digits = 0;
  while (4 + digits < content.size() && content[4 + digits] >= '0' && content[4 + digits] <= '9') ++digits;
  FUZZ_CHECK(digits > 0);
  FUZZ_CHECK(raw.copies == StrToInt(content.substr(4, digits)));
  // The digits and one dropped byte go; nothing else.
  const std::size_t cut = std::min(content.size(), 4 + digits + 1);
  FUZZ_CHECK(raw.data.size() == content.size() - cut);
  return 0;
}
