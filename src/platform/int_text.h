#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace zovk {

// Text that is not a valid integer where one is required.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal integer text (an optional sign, then one or more digits, leading zeros allowed) as a
// signed 32-bit integer. Raises ConvertError ("\"x\" is an invalid integer") for anything else,
// blanks and values outside the 32-bit range included.
std::int32_t StrToInt(std::string_view text);

}  // namespace zovk
