#pragma once

#include <cstdint>
#include <string_view>

namespace zovk {

// Decimal text with "." as the point, whatever the locale: an optional sign, digits with at most
// one point, an optional exponent. Raises ConvertError ("\"x\" is an invalid float") otherwise.
double StrToFloat(std::string_view text);

// `value` rounded to the nearest integer, halves to even. Raises ConvertError when the result
// does not fit a signed 32-bit integer (or `value` is not finite).
std::int32_t RoundHalfEven(double value);

// The value text written right after the first `marker` in `text`: digits and the first ".",
// up to any other character; empty when the marker is absent.
std::string_view MarkerValueText(std::string_view text, std::string_view marker);

// Inches as device units: inches times dots per inch, rounded halves to even.
std::int32_t InchesToDeviceUnits(double inches, int dpi);

}  // namespace zovk
