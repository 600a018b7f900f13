#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zovk {

// Splits `text` at `delimiter`: every delimiter separates two fields (empty fields kept, no
// trimming; an empty text gives no field). A field that begins with a double quote runs to the
// closing quote, a doubled quote standing for one; text between a closing quote and the next
// delimiter is a field of its own; an unclosed quote runs to the end.
std::vector<std::string> StrictSplit(std::string_view text, char delimiter);

// Field `index` of a split; raises std::out_of_range with a string list's text ("List index (N)
// out of bounds") when there is none.
const std::string& FieldAt(const std::vector<std::string>& fields, std::size_t index);

}  // namespace zovk
