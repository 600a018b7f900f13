#include "platform/canvas/text_parts.h"

#include <pango/pango.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zovk {
namespace {

bool IsAscii(char c) { return (static_cast<unsigned char>(c) & 0x80u) == 0; }

struct Unit {
  std::size_t bytes;
  bool valid;  // a whole UTF-8 character other than U+0000
};

Unit UnitAt(std::string_view text, std::size_t pos) {
  const char* p = text.data() + pos;
  const gunichar c =
      g_utf8_get_char_validated(p, static_cast<gssize>(std::min<std::size_t>(text.size() - pos, 6)));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return {1, false};
  return {static_cast<std::size_t>(g_utf8_next_char(p) - p), true};
}

}  // namespace

std::size_t NextPartEnd(std::string_view text, std::size_t start, std::size_t max_bytes) {
  if (text.size() - start <= max_bytes) return text.size();
  const std::size_t limit = start + std::max<std::size_t>(max_bytes, 1);
  // Two ASCII characters always have a cluster boundary between them, except CR LF.
  if (IsAscii(text[limit - 1]) && IsAscii(text[limit]) && !(text[limit - 1] == '\r' && text[limit] == '\n')) {
    return limit;
  }
  // The characters from `start` up to the one at `limit` included: whether a cluster goes on at a
  // position depends on what comes before it and on the character after it.
  std::string valid;
  std::vector<std::size_t> ends;  // where each character ends in `text`
  for (std::size_t pos = start; pos <= limit;) {
    const Unit unit = UnitAt(text, pos);
    valid.append(unit.valid ? text.substr(pos, unit.bytes) : std::string_view("\xEF\xBF\xBD"));
    pos += unit.bytes;
    ends.push_back(pos);
  }
  std::vector<PangoLogAttr> attrs(ends.size() + 1);
  pango_get_log_attrs(valid.data(), static_cast<int>(valid.size()), -1, pango_language_get_default(),
                      attrs.data(), static_cast<int>(attrs.size()));
  // attrs[i] is the position before character i, which is where character i - 1 ends.
  for (std::size_t i = ends.size() - 1; i >= 1; --i) {
    if (attrs[i].is_cursor_position) return ends[i - 1];
  }
  return ends.size() > 1 ? ends[ends.size() - 2] : ends[0];
}

}  // namespace zovk
