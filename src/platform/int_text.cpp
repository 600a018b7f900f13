/*
 * Parses signed decimal text into a 32-bit integer, accumulating the magnitude in 64 bits and
 * checking it against the bound for its sign after each digit.
 */
#include "platform/int_text.h"

#include <string>

namespace zovk {

std::int32_t StrToInt(std::string_view text) {
  const auto invalid = [&] { return ConvertError("\"" + std::string(text) + "\" is an invalid integer"); };
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Empty text or a lone sign has no digits.
  if (i == text.size()) throw invalid();
  // Accumulate the magnitude with one step of headroom so INT32_MIN is reachable.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') throw invalid();
    value = value * 10 + (c - '0');
    // "2147483648" fails here; "-2147483648" equals the negative limit and passes.
    if (value > limit) throw invalid();
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace zovk
