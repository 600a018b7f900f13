#pragma once

#include <string_view>

namespace zovk {

// Raw printer data with its optional copies prefix: "PCC=" + digits + one dropped byte
// (normally "|") + the data.
struct RawData {
  int copies = 1;
  std::string_view data;
};

// Digits that run to the end of the content leave no printer data: "PCC=12" reads like
// "PCC=12|". No digits, or too many for 32 bits, raise ConvertError.
RawData ParseCopiesPrefix(std::string_view content);

}  // namespace zovk
