#include "printing/text_job_settings.h"

#include <stdexcept>

#include "platform/miscutils.h"
#include "platform/int_text.h"
#include "printing/device_units.h"

namespace zovk {
namespace {

const std::string& Field(const std::vector<std::string>& fields, size_t i) {
  if (i >= fields.size()) throw std::out_of_range("List index (" + std::to_string(i) + ") out of bounds");
  return fields[i];
}

TextAlignment AlignmentFrom(std::int32_t value) {
  switch (value) {
    case 1:
      return TextAlignment::kCenter;
    case 2:
      return TextAlignment::kRight;
    case 3:
      return TextAlignment::kJustified;
    default:
      return TextAlignment::kLeft;
  }
}

// 0xRRGGBB from the colour value red + green * 256 + blue * 65536.
std::uint32_t ToRgb(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

}  // namespace

Orientation TextJobOrientation(const std::vector<std::string>& fields) {
  return Field(fields, 0) == "0" ? Orientation::kPortrait : Orientation::kLandscape;
}

TextJobSettings ParseTextJobSettings(const std::vector<std::string>& fields) {
  TextJobSettings s;
  s.orientation = TextJobOrientation(fields);
  s.alignment = AlignmentFrom(StrToInt(Field(fields, 1)));
  s.font.name = Field(fields, 2);
  s.font.size = RoundHalfEven(StrToFloat(Field(fields, 3)));
  s.font.bold = Field(fields, 4) == "1";
  s.font.italic = Field(fields, 5) == "1";
  s.font.underline = Field(fields, 6) == "1";
  s.font.strike_out = Field(fields, 7) == "1";
  int len = 0;
  s.font.color = ToRgb(ParseHtmlColor(Field(fields, 8), len, 0));
  s.left = StrToFloat(Field(fields, 9));
  s.top = StrToFloat(Field(fields, 10));
  s.right = StrToFloat(Field(fields, 11));
  s.bottom = StrToFloat(Field(fields, 12));
  return s;
}

}  // namespace zovk
