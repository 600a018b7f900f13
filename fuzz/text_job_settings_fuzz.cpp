// The .wtxt settings line, split at "|" as the job does. Checks: only the documented errors
// come out, and what parses matches its fields.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/int_text.h"
#include "platform/strict_split.h"
#include "printing/text_job_settings.h"

using namespace zovk;

// Any exception other than the ones caught here leaves the function and ends the run as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields = StrictSplit(fuzz::AsText(data, size), '|');
  try {
    // Portrait exactly when the first field is "0". Only an empty field list may make fields.at
    // throw.
    const Orientation o = TextJobOrientation(fields);
    FUZZ_CHECK((o == Orientation::kPortrait) == (fields.at(0) == "0"));
  } catch (const std::out_of_range&) {
    FUZZ_CHECK(fields.empty());
  }
  TextJobSettings s;
  try {
    s = ParseTextJobSettings(fields);
  } catch (const std::out_of_range& e) {
    FUZZ_CHECK(fields.size() < 13);
    FUZZ_CHECK(std::string(e.what()).starts_with("List index ("));
    return 0;
  } catch (const ConvertError&) {
    return 0;
  }
  FUZZ_CHECK(fields.size() >= 13);
  FUZZ_CHECK(s.font.name == fields[2]);
  FUZZ_CHECK(s.font.bold == (fields[4] == "1") && s.font.italic == (fields[5] == "1"));
  FUZZ_CHECK(s.font.underline == (fields[6] == "1") && s.font.strike_out == (fields[7] == "1"));
  // The colour must fit in 24 bits.
  FUZZ_CHECK(s.font.color <= 0xFFFFFFu);
  const std::int32_t alignment = StrToInt(fields[1]);
  // Field 1 maps 1 to center, 2 to right and 3 to justified. Any other number, such as 0 or 7, is
  // left.
  const TextAlignment expected = alignment == 1   ? TextAlignment::kCenter
                                 : alignment == 2 ? TextAlignment::kRight
                                 : alignment == 3 ? TextAlignment::kJustified
                                                  : TextAlignment::kLeft;
  FUZZ_CHECK(s.alignment == expected);
  return 0;
}
