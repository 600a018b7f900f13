#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"
#include "printing/text_job_settings.h"

namespace zovk {

// Cuts the next line out of `text` from `pos` (LF, CR LF or CR end a line; a break at the very
// end adds no empty line) and moves `pos` past its break. False when no line is left.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line);

// The words of one text line: runs of bytes above 32, or quoted passages ("" inside standing
// for one quote) that keep their blanks. Bytes 0 to 32 separate words.
std::vector<std::string> SplitWords(std::string_view line);

// `text` without its leading and trailing bytes 0 to 32.
std::string_view TrimControls(std::string_view text);

// Flows `words` into pieces no wider than `width` where the words allow; each piece becomes one
// printed line. With `justify`, every piece but the last is widened by `JustifyPiece`. A word
// longer than kLongText is measured as the width of a blank plus its own.
std::vector<std::string> WrapWords(std::vector<std::string> words, std::int64_t width, bool justify,
                                   Canvas& canvas);

// Left edge of a line whose text is `text_width` wide, in a text area from `left`, `width` wide.
std::int64_t AlignedX(TextAlignment alignment, std::int64_t left, std::int64_t width,
                      std::int64_t text_width);

// The part of a line's text that can show on a page `page_width` units wide, with the x it is
// drawn at: a text longer than kLongText is measured in parts, and parts that lie a page width
// or more beyond either edge of the page are left out, so drawing costs what shows, not what the
// text holds. A right-aligned text keeps its end at `x` + `text_width`; any other keeps its
// start at `x` when that lies near the page. Shorter texts come back whole.
struct VisibleText {
  std::int64_t x = 0;
  std::string_view text;
};
inline constexpr std::size_t kLongText = 8192;
VisibleText VisiblePart(std::string_view text, std::int64_t x, std::int64_t text_width, bool right_aligned,
                        std::int64_t page_width, Canvas& canvas);

// Places the printed lines of a document one under the other from `top`; a line goes to a new
// page when the bottom of the previous one lies below `bottom` (the bottom margin line).
class LinePlacer {
 public:
  LinePlacer(std::int64_t top, std::int64_t line_height, std::int64_t bottom)
      : top_(top), line_height_(line_height), bottom_(bottom) {}
  struct Place {
    bool new_page = false;
    std::int64_t y = 0;  // the line's top
  };
  Place Next();

 private:
  std::int64_t top_;
  std::int64_t line_height_;
  std::int64_t bottom_;
  std::int64_t offset_ = 0;
  bool first_ = true;
};

}  // namespace zovk
