/*
 * Converts option text to device units. StrToFloat parses decimal text regardless of locale,
 * RoundHalfEven rounds the result to a 32-bit integer, and MarkerValueText pulls the number
 * written after a marker. InchesToDeviceUnits multiplies by the resolution and then rounds.
 */
#include "printing/device_units.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/int_text.h"

namespace zovk {

double StrToFloat(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes no "+"; a sign followed by another sign stays invalid.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  // The whole text must be consumed and the value finite; the last test refuses a "+" followed by
  // another sign, such as "+-1".
  if (digits.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) ||
      (digits.size() != text.size() && (digits.front() == '-' || digits.front() == '+'))) {
    throw ConvertError("\"" + std::string(text) + "\" is an invalid float");
  }
  return value;
}

std::int32_t RoundHalfEven(double value) {
  // The default rounding mode; set again in case a library left another one behind.
  std::fesetround(FE_TONEAREST);
  // nearbyint rounds in the current mode, so 2.5 gives 2 and 3.5 gives 4; a NaN fails both
  // comparisons below and is refused.
  const double r = std::nearbyint(value);
  if (!(r >= static_cast<double>(INT32_MIN) && r <= static_cast<double>(INT32_MAX))) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    throw ConvertError(std::string("The value ") + text + " is out of range");
  }
  return static_cast<std::int32_t>(r);
}

std::int32_t InchesToDeviceUnits(double inches, int dpi) { return RoundHalfEven(inches * dpi); }

std::string_view MarkerValueText(std::string_view text, std::string_view marker) {
  const size_t at = text.find(marker);
  if (at == std::string_view::npos) return {};
  const size_t start = at + marker.size();
  size_t end = start;
  bool point = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    // Only the first point is taken, so in "1.5.2" the value text stops at "1.5".
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      break;
    }
  }
  return text.substr(start, end - start);
}

}  // namespace zovk
