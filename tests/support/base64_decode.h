/*
 * Decodes standard padded Base64 for the tests, turning each group of four characters into up to
 * three bytes. It raises std::invalid_argument on a bad length, a character outside the alphabet,
 * or misplaced padding.
 */
#pragma once

// Reads the Base64 that the program sends and the recording web application writes.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zovk::testing {

inline int DecodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Any character outside the 64-letter alphabet, including '=', returns -1.
  return -1;
}

// Standard padded Base64; raises std::invalid_argument on malformed text.
inline std::string DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("Base64 text length is not a multiple of 4");
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<size_t>(k)];
      // '=' counts as padding only in the third or fourth place of the last group. In any other
      // place it reaches DecodeChar and is rejected as an invalid character.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        // A non-'=' after padding, as in "AB=C", is rejected.
        if (pad > 0) throw std::invalid_argument("Base64 padding inside the text");
        v[k] = DecodeChar(c);
        if (v[k] < 0) throw std::invalid_argument("invalid Base64 character");
      }
    }
    // The four 6-bit values form 24 bits. For example, values 19, 16, 0, 0 give n = 0x4D0000, and
    // with two pads only the byte 0x4D is kept.
    const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                       (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
    out += static_cast<char>((n >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace zovk::testing
