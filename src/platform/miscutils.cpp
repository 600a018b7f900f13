/*
 * Percent-encodes the bytes a 256-bit set selects, and parses HTML colour text into a packed RGB
 * integer.
 */
#include "platform/miscutils.h"

#include "platform/text.h"

namespace zovk {

namespace {

ByteSet MakeUrlSpecialChars() {
  ByteSet set;
  // Control bytes and space, the double quote, percent and angle brackets, the range from open
  // square bracket to backquote, and every byte from open brace up, non-ASCII included, are
  // escaped.
  for (int b = 0; b <= 32; ++b) set.set(static_cast<size_t>(b));
  for (int b : {34, 37, 60, 62}) set.set(static_cast<size_t>(b));
  for (int b = 91; b <= 96; ++b) set.set(static_cast<size_t>(b));
  for (int b = 123; b <= 255; ++b) set.set(static_cast<size_t>(b));
  return set;
}

bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsHexChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

const ByteSet& UrlSpecialChars() {
  static const ByteSet set = MakeUrlSpecialChars();
  return set;
}

std::string PercentEncode(std::string_view s, char escape, const ByteSet& chars) {
  std::string out;
  // Reserves the worst case, three output bytes per input byte.
  out.reserve(s.size() * 3);
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (chars.test(b)) {
      out += escape;
      out += HexDigit(b >> 4u);
      out += HexDigit(b);
    } else {
      out += c;
    }
  }
  return out;
}

std::string EscapeUrlChars(std::string_view s) { return PercentEncode(s, '%', UrlSpecialChars()); }

std::int32_t ParseHtmlColor(std::string_view s, int& len, std::int32_t default_color) {
  len = 0;
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.empty()) return default_color;
  size_t run = 0;
  while (run < s.size() && IsWordChar(s[run])) ++run;
  s = s.substr(0, run);
  len = static_cast<int>(run);
  if (run != 3 && run != 6) return default_color;
  for (char c : s) {
    if (!IsHexChar(c)) return default_color;
  }
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    if (run == 6) {
      rgb[i] = HexValue(s[static_cast<size_t>(2 * i)]) * 16 + HexValue(s[static_cast<size_t>(2 * i + 1)]);
    } else {
      // The short form doubles each digit: 'a' is 10, times 17 gives 170, the same as "aa".
      rgb[i] = HexValue(s[static_cast<size_t>(i)]) * 17;
    }
  }
  // Red lands in the low byte: "#ff8000" gives 255 + 128 * 256 + 0 = 33023.
  return rgb[0] + rgb[1] * 256 + rgb[2] * 65536;
}

}  // namespace zovk
