/*
 * Implements the ASCII-only case helpers, the environment lookup and UTF-8 repair. Every
 * case-insensitive comparison goes through the per-character AsciiLower, so bytes outside A–Z
 * compare exactly, whatever the locale. DecodeUtf8 walks the input byte by byte, copying each
 * well-formed sequence whole and replacing each byte that cannot start one with U+FFFD.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zovk {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool AsciiIEquals(std::string_view a, std::string_view b) {
  // Checking the sizes first turns a prefix match into equality of the whole strings.
  return a.size() == b.size() && AsciiIStartsWith(a, b);
}

bool AsciiIStartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  }
  return true;
}

std::size_t AsciiIFind(std::string_view text, std::string_view keyword) {
  // With an empty keyword std::search returns begin, so the result is 0; "PageSize" and "size"
  // give 4.
  const auto it = std::search(text.begin(), text.end(), keyword.begin(), keyword.end(),
                              [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
  return it == text.end() && !keyword.empty() ? std::string_view::npos
                                              : static_cast<std::size_t>(it - text.begin());
}

std::string GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string DecodeUtf8(std::string_view in) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // C0 and C1 only start overlong two-byte forms, and F5 and above would pass U+10FFFF;
    // continuation bytes 80–BF as leads keep len 0 and fail.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
    }
    // A sequence cut off by the end of the input fails here.
    bool ok = len != 0 && i + len <= in.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0u) != 0x80u) ok = false;
      // E2 82 AC: cp 2, then 0x82, then 0x20AC.
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += kReplacement;
      // Only one byte is consumed, so each following continuation byte gets its own U+FFFD: C0 80
      // becomes two replacement characters.
      ++i;
    }
  }
  return out;
}

}  // namespace zovk
