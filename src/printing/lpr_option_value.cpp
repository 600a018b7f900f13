#include "printing/lpr_option_value.h"

namespace zovk {
namespace {

// The characters lpr's option parser (cupsParseOptions) treats as blanks, quotes or escapes.
bool NeedsEscape(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '\'':
    case '"':
    case '\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string LprOptionValue(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  for (const char c : text) {
    if (NeedsEscape(c)) value += '\\';
    value += c;
  }
  return value;
}

}  // namespace zovk
