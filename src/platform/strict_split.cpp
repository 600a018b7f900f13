/*
 * Splits delimited text into fields with double-quote handling, and gives bounds-checked access to
 * a split's fields. StrictSplit walks the text once with index `i`: each pass after the first
 * drops one delimiter, then reads either a quoted field up to its closing quote or a bare field up
 * to the next delimiter.
 */
#include "platform/strict_split.h"

#include <stdexcept>

#include "app_texts.h"

namespace zovk {

std::vector<std::string> StrictSplit(std::string_view text, char delimiter) {
  constexpr char kQuote = '"';
  std::vector<std::string> fields;
  const size_t n = text.size();
  size_t i = 0;
  bool not_first = false;
  while (i < n) {
    // The separating delimiter is consumed at the start of the next pass. For "a,,b": pass one
    // reads "a" and stops at i=1; pass two skips to i=2, finds ',' and reads an empty bare field;
    // pass three skips to i=3 and reads "b".
    if (not_first && text[i] == delimiter) ++i;
    if (i < n) {
      if (text[i] == kQuote) {
        std::string field;
        size_t j = i + 1;
        while (j < n) {
          if (text[j] == kQuote) {
            if (j + 1 < n && text[j + 1] == kQuote) {
              field += kQuote;
              j += 2;
              continue;
            }
            break;
          }
          field += text[j++];
        }
        fields.push_back(std::move(field));
        // Steps past the closing quote. For an unclosed quote j is n, so i becomes n+1 and the
        // loop ends.
        i = j + 1;
      } else {
        size_t j = i;
        while (j < n && text[j] != delimiter) ++j;
        fields.emplace_back(text.substr(i, j - i));
        i = j;
      }
    } else if (not_first) {
      fields.emplace_back();  // a trailing delimiter ends with an empty field
    }
    not_first = true;
  }
  return fields;
}

const std::string& FieldAt(const std::vector<std::string>& fields, std::size_t index) {
  if (index >= fields.size()) throw std::out_of_range(ListIndexError(static_cast<long>(index)));
  return fields[index];
}

}  // namespace zovk
