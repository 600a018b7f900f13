/*
 * Tests whether text is a dotted IPv4 address by taking fields off with the token helpers and
 * checking each one as a decimal octet. FetchTrimmedToken consumes the text it is given, so
 * IsIPv4Address works on a copy; only the blank character is trimmed.
 */
#include "exchange/ipv4_address.h"

namespace zovk {

std::string TrimLeftSpaces(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRightSpaces(const std::string& text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string TrimSpaces(const std::string& text) { return TrimRightSpaces(TrimLeftSpaces(text)); }

std::string TextBefore(const std::string& text, const std::string& delimiter) {
  const auto at = text.find(delimiter);
  return at == std::string::npos ? text : text.substr(0, at);
}

std::string TextAfter(const std::string& text, const std::string& delimiter) {
  const auto at = text.find(delimiter);
  return at == std::string::npos ? text : text.substr(at + delimiter.size());
}

std::string FetchToken(std::string& text, const std::string& delimiter) {
  std::string token = TextBefore(text, delimiter);
  // Without the delimiter the rest becomes empty, where TextAfter would return the whole text, so
  // the last field is taken only once.
  text = text.find(delimiter) == std::string::npos ? std::string() : TextAfter(text, delimiter);
  return token;
}

std::string FetchTrimmedToken(std::string& text, const std::string& delimiter) {
  std::string token = TrimSpaces(FetchToken(text, delimiter));
  text = TrimSpaces(text);
  return token;
}

bool IsOctetText(const std::string& text) {
  if (text.empty()) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Checked after each digit, so a long run of digits cannot overflow; leading zeros pass, so
    // "007" is 7.
    value = value * 10 + (c - '0');
    if (value > 255) return false;
  }
  return true;
}

bool IsIPv4Address(const std::string& text) {
  std::string rest = text;
  for (int field = 0; field < 3; ++field) {
    if (!IsOctetText(FetchTrimmedToken(rest, "."))) return false;
  }
  // The fourth field is all that is left after three full stops: "1.2.3.4.5" leaves "4.5", which
  // fails, and "1.2.3" leaves "", which fails.
  return IsOctetText(rest);
}

}  // namespace zovk
