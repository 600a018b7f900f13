#pragma once

#include <cstddef>
#include <string_view>

namespace zovk {

// Where the part of `text` that begins at `start` ends when a long text is measured in parts of
// at most `max_bytes`: the whole rest when it fits, else the last grapheme cluster boundary
// (Pango's cursor position) within the limit, so each part shapes as it does inside the text.
// A cluster longer than the limit is cut between its characters. A byte that is no UTF-8 is a
// character of its own (Pango is given U+FFFD for it). The result is always past `start`.
std::size_t NextPartEnd(std::string_view text, std::size_t start, std::size_t max_bytes);

}  // namespace zovk
