/*
 * Checks the URL escaping set and helpers, and ParseHtmlColor. ParseHtmlColor packs a colour as
 * red + green*256 + blue*65536 and reports through len how many characters it read after an
 * optional '#'.
 */
#include "platform/miscutils.h"

#include <gtest/gtest.h>

#include <string>

namespace zovk {
namespace {

TEST(Miscutils, UrlSpecialCharsIsTheDocumentedSet) {
  const ByteSet& set = UrlSpecialChars();
  // 176 escaped of 256 bytes leaves the 80 listed in kept below.
  EXPECT_EQ(set.count(), 176u);
  std::string kept;
  for (int b = 0; b < 256; ++b) {
    if (!set.test(static_cast<size_t>(b))) kept += static_cast<char>(b);
  }
  EXPECT_EQ(kept, "!#$&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

TEST(Miscutils, EscapeUrlChars) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a b_c~d?x=1&y=%41", "a%20b%5Fc%7Ed?x=1&y=%2541"},
      {"http://h:8/p?a=1&b=2#f+g", "http://h:8/p?a=1&b=2#f+g"},
      {"caf\xC3\xA9|x", "caf%C3%A9%7Cx"},
      {std::string("\0\x01\x1F\x7F\xFF", 5), "%00%01%1F%7F%FF"},
      {"\"<>[\\]^`{}", "%22%3C%3E%5B%5C%5D%5E%60%7B%7D"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeUrlChars(c.in), c.out) << c.in;
}

TEST(Miscutils, PercentEncodeWithOwnEscapeAndSet) {
  ByteSet set;
  set.set('a');
  set.set(0xE9);
  // Only 'a' and byte 0xE9 are in the set, so each becomes '=' plus two upper-case hex digits; the
  // other letters pass through.
  EXPECT_EQ(PercentEncode("banana\xE9", '=', set), "b=61n=61n=61=E9");
}

TEST(Miscutils, ParseHtmlColor) {
  constexpr std::int32_t kD = 0x123456;
  // Red is the low byte: rgb(255, 128, 0) is 0x0080FF.
  auto rgb = [](int r, int g, int b) { return r + g * 256 + b * 65536; };
  const struct {
    std::string text;
    std::int32_t color;
    int len;
  } cases[] = {
      {"#FF8000", rgb(255, 128, 0), 6},
      {"#f80", rgb(255, 136, 0), 3},
      {"FF8000", rgb(255, 128, 0), 6},
      {"#ff8000;", rgb(255, 128, 0), 6},
      {"#ff8000 and more words", rgb(255, 128, 0), 6},
      {"#000000", 0, 6},
      {"#fff", rgb(255, 255, 255), 3},
      {"", kD, 0},
      {"#", kD, 0},
      {"##fff", kD, 0},
      {"#12345", kD, 5},
      {"#ff8000zz", kD, 8},
      {"#ggg", kD, 3},
      {"#ff_", kD, 3},
      {"#\xC3\xA9\xC3\xA9", kD, 0},
      {" #fff", kD, 0},
  };
  // len counts the letters and digits after one optional '#'. A colour comes back only for 3 or 6
  // hex digits, with "#f80" doubling each digit to 0xFF, 0x88, 0x00. Otherwise kD comes back, as
  // with "#12345" (len 5) or "#ff8000zz" (len 8).
  for (const auto& c : cases) {
    int len = -1;
    EXPECT_EQ(ParseHtmlColor(c.text, len, kD), c.color) << c.text;
    EXPECT_EQ(len, c.len) << c.text;
  }
}

}  // namespace
}  // namespace zovk
