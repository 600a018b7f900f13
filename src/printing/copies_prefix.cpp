/*
 * Splits an optional copies count written before raw printer data; content without the prefix gets
 * one copy.
 */
#include "printing/copies_prefix.h"

#include "platform/int_text.h"

namespace zovk {

RawData ParseCopiesPrefix(std::string_view content) {
  if (content.size() <= 6 || content.substr(0, 4) != "PCC=") return {1, content};
  std::size_t i = 4;
  while (i < content.size() && content[i] >= '0' && content[i] <= '9') ++i;
  const int copies = StrToInt(content.substr(4, i - 4));
  // One byte after the digits is skipped: "PCC=3|ab" gives 3 copies and "ab".
  const std::size_t start = i < content.size() ? i + 1 : content.size();
  return {copies, content.substr(start)};
}

}  // namespace zovk
