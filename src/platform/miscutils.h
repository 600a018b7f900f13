#pragma once

// URL escaping and colour text.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace zovk {

using ByteSet = std::bitset<256>;

const ByteSet& UrlSpecialChars();
std::string PercentEncode(std::string_view s, char escape, const ByteSet& chars);
std::string EscapeUrlChars(std::string_view s);
// Colour value red + green * 256 + blue * 65536, or `default_color`.
std::int32_t ParseHtmlColor(std::string_view s, int& len, std::int32_t default_color);

}  // namespace zovk
