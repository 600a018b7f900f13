/*
 * Reads a text job's settings fields into TextJobSettings: field 0 gives the orientation, and the
 * fields after it give alignment, font, colour and the margins in inches.
 */
#include "printing/text_job_settings.h"

#include <stdexcept>

#include "platform/int_text.h"
#include "platform/miscutils.h"
#include "platform/strict_split.h"
#include "printing/device_units.h"

namespace zovk {
namespace {

// Codes 1, 2 and 3 are centre, right and justified; 0 and any other number fall back to left.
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
  // The low and high bytes swap places and the middle byte stays: red 255 (0x0000FF) becomes
  // 0xFF0000. Bits above 24 are dropped.
  return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

}  // namespace

Orientation TextJobOrientation(const std::vector<std::string>& fields) {
  return FieldAt(fields, 0) == "0" ? Orientation::kPortrait : Orientation::kLandscape;
}

TextJobSettings ParseTextJobSettings(const std::vector<std::string>& fields) {
  TextJobSettings s;
  s.orientation = TextJobOrientation(fields);
  s.alignment = AlignmentFrom(StrToInt(FieldAt(fields, 1)));
  s.font.name = FieldAt(fields, 2);
  // The size is rounded half to even: "10.5" gives 10, "11.5" gives 12.
  s.font.size = RoundHalfEven(StrToFloat(FieldAt(fields, 3)));
  s.font.bold = FieldAt(fields, 4) == "1";
  s.font.italic = FieldAt(fields, 5) == "1";
  s.font.underline = FieldAt(fields, 6) == "1";
  s.font.strike_out = FieldAt(fields, 7) == "1";
  int len = 0;
  s.font.color = ToRgb(ParseHtmlColor(FieldAt(fields, 8), len, 0));
  // Margins stay in inches here; the printing code turns them into device units with the printer's
  // DPI.
  s.left = StrToFloat(FieldAt(fields, 9));
  s.top = StrToFloat(FieldAt(fields, 10));
  s.right = StrToFloat(FieldAt(fields, 11));
  s.bottom = StrToFloat(FieldAt(fields, 12));
  return s;
}

}  // namespace zovk
