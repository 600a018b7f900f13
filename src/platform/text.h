#pragma once

// Small text helpers. Case folding here is ASCII only and ignores the locale: GTK sets the
// user's locale on its first window, and keywords such as "InputSlot" must match the same way
// before and after (a Turkish locale folds "I" to a dotless i).

#include <string>
#include <string_view>

namespace zovk {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool AsciiIEquals(std::string_view a, std::string_view b);
bool AsciiIStartsWith(std::string_view text, std::string_view prefix);
// Position of the first occurrence of `keyword` in `text`, letters compared without case;
// npos when absent.
std::size_t AsciiIFind(std::string_view text, std::string_view keyword);
inline bool AsciiIContains(std::string_view text, std::string_view keyword) {
  return AsciiIFind(text, keyword) != std::string_view::npos;
}

// Upper-case hexadecimal digit of the low four bits.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xFu]; }

// The value of an environment variable; empty when unset.
std::string GetEnv(const char* name);

// UTF-8 as the program's text: well-formed sequences pass unchanged, every malformed byte
// becomes U+FFFD.
std::string DecodeUtf8(std::string_view in);

}  // namespace zovk
