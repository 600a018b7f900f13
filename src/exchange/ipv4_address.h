#pragma once

#include <string>

namespace zovk {

// Text helpers of the IPv4 test. A blank is the character 32 only; tabs are ordinary characters.
std::string TrimLeftSpaces(const std::string& text);
std::string TrimRightSpaces(const std::string& text);
std::string TrimSpaces(const std::string& text);
// The text before / after the first `delimiter`; the whole text when it does not occur.
std::string TextBefore(const std::string& text, const std::string& delimiter);
std::string TextAfter(const std::string& text, const std::string& delimiter);
// Returns TextBefore; `text` becomes TextAfter, or empty when the delimiter does not occur.
std::string FetchToken(std::string& text, const std::string& delimiter);
// FetchToken, then the token and the rest of `text` both trimmed of blanks.
std::string FetchTrimmedToken(std::string& text, const std::string& delimiter);

// One or more decimal digits with a value from 0 to 255.
bool IsOctetText(const std::string& text);
// Four octets separated by full stops, blanks around each field allowed.
bool IsIPv4Address(const std::string& text);

}  // namespace zovk
