/*
 * Turns text into printed lines. Lines from NextLine are split into words, and the words are
 * flowed into pieces measured on a Canvas. Each piece gets its x from AlignedX and is cut near the
 * page by VisiblePart when very long. A LinePlacer, the only part that keeps state between calls,
 * gives each piece its y and its page breaks. Long texts are measured in parts of about kPart
 * bytes, each ending on a UTF-8 character start.
 */
#include "printing/text_layout.h"

#include <algorithm>
#include <cmath>

#include "printing/device_units.h"
#include "printing/justification.h"

namespace zovk {
namespace {

// The unsigned cast keeps bytes 128 to 255 from reading as negative, so non-ASCII bytes never
// separate words.
bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

constexpr std::size_t kPart = 1024;

bool StartsCharacter(std::string_view text, std::size_t at) {
  // 0xA9 & 0xC0 is 0x80, a continuation byte, so it starts nothing. Positions 0 and at or past the
  // end count as starts, which stops both part scans at the text's ends.
  return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0u) != 0x80u;
}

// The end of the part from `start`: about kPart bytes, on a character boundary.
std::size_t PartEnd(std::string_view text, std::size_t start) {
  // Start 0 in a 3000-byte text gives 1024, then moves forward past continuation bytes, so a part
  // can run a few bytes over kPart.
  std::size_t end = std::min(start + kPart, text.size());
  while (!StartsCharacter(text, end)) ++end;
  return end;
}

// The start of the part that ends at `end`.
std::size_t PartStart(std::string_view text, std::size_t end) {
  std::size_t start = end > kPart ? end - kPart : 0;
  while (!StartsCharacter(text, start)) --start;
  return start;
}

}  // namespace

bool NextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
  line = text.substr(pos, end - pos);
  // CR LF is skipped as one break. When no break is left, pos becomes size + 1, so the next call
  // fails: "a\n" yields only "a", and "\n\n" yields two empty lines.
  pos = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  return true;
}

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && IsControl(line[i])) ++i;
    if (i == n) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          // The closing quote ends the word even with no separator after it, so "ab"cd gives ab
          // and cd. An unclosed passage takes the rest of the line.
          ++i;
          break;
        }
        word += line[i++];
      }
    } else {
      const size_t start = i;
      while (i < n && !IsControl(line[i])) ++i;
      word.assign(line.substr(start, i - start));
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string_view TrimControls(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && IsControl(text[b])) ++b;
  while (e > b && IsControl(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::vector<std::string> WrapWords(std::vector<std::string> words, std::int64_t width, bool justify,
                                   Canvas& canvas) {
  std::vector<std::string> pieces;
  std::int64_t w = 0;
  std::string piece;
  for (std::string& v : words) {
    // A long word is measured beside its blank, not joined to a copy of it: a word of megabytes
    // would otherwise be held twice more. Its width is far past any line either way.
    const bool long_word = v.size() > kLongText;
    const std::int64_t step =
        long_word ? std::int64_t{canvas.TextWidth(" ")} + canvas.TextWidth(v) : canvas.TextWidth(" " + v);
    // A word wider than `width` by itself still starts a new piece and stays whole in it.
    if (w + step > width) {
      // The new piece holds the word alone but is counted as the word plus one blank.
      w = long_word ? step : canvas.TextWidth(v + " ");
      pieces.push_back(justify ? JustifyPiece(std::move(piece), width, canvas) : std::move(piece));
      piece = std::move(v);
    } else {
      piece += ' ';
      piece += v;
      w += step;
    }
    // A word is held once: in its piece.
    std::string().swap(v);
  }
  // The last piece is never justified and is pushed even when empty, so at least one piece always
  // comes back.
  pieces.push_back(std::move(piece));
  return pieces;
}

std::int64_t AlignedX(TextAlignment alignment, std::int64_t left, std::int64_t width,
                      std::int64_t text_width) {
  switch (alignment) {
    case TextAlignment::kCenter:
      return left + RoundHalfEven(static_cast<double>(width - text_width) * 0.5);
    case TextAlignment::kRight:
      // Left 100, width 50 and text 45 give 105. A text wider than the area gives an x left of
      // `left`.
      return left + width - text_width;
    default:
      return left;
  }
}

VisibleText VisiblePart(std::string_view text, std::int64_t x, std::int64_t text_width, bool right_aligned,
                        std::int64_t page_width, Canvas& canvas) {
  if (text.size() <= kLongText) return {x, text};
  const std::int64_t low = -page_width;
  const std::int64_t high = 2 * page_width;
  if (right_aligned && x < low) {
    // From the end backwards: the end stays where it was aligned.
    std::int64_t start_x = x + text_width;
    std::size_t end = text.size();
    // The first walk drops end parts lying wholly right of `high`; the second adds parts leftwards
    // until the start passes `low`. With page width 1000, an end at 500 and parts 300 wide, the
    // start goes 200, -100, -400, -700, -1000, -1300, keeping six parts.
    while (end > 0) {
      const std::size_t start = PartStart(text, end);
      const std::int64_t width = canvas.TextWidth(text.substr(start, end - start));
      if (start_x - width <= high) break;
      start_x -= width;
      end = start;
    }
    std::size_t start = end;
    while (start > 0 && start_x >= low) {
      const std::size_t before = PartStart(text, start);
      start_x -= canvas.TextWidth(text.substr(before, start - before));
      start = before;
    }
    return {start_x, text.substr(start, end - start)};
  }
  std::size_t start = 0;
  // With x -5000, page width 1000 and parts 1500 wide, the parts ending at -3500 and -2000 are
  // skipped and x becomes -2000. The end then grows to -500, 1000 and 2500, stopping past 2000
  // with three parts kept.
  while (start < text.size() && x < low) {
    const std::size_t end = PartEnd(text, start);
    const std::int64_t width = canvas.TextWidth(text.substr(start, end - start));
    if (x + width >= low) break;
    x += width;
    start = end;
  }
  std::size_t end = start;
  for (std::int64_t end_x = x; end < text.size() && end_x <= high;) {
    const std::size_t next = PartEnd(text, end);
    end_x += canvas.TextWidth(text.substr(end, next - end));
    end = next;
  }
  return {x, text.substr(start, end - start)};
}

LinePlacer::Place LinePlacer::Next() {
  Place place;
  // offset_ still holds the previous line here. With top 100, height 50 and bottom 240, lines go
  // at 100, 150 and 200, then a new page starts at 100; the line at 200 ends at 250. If top_ plus
  // one line height already passes bottom_, every call reports a new page.
  if (top_ + offset_ + line_height_ > bottom_) {
    place.new_page = true;
    offset_ = 0;
  } else if (!first_) {
    offset_ += line_height_;
  }
  first_ = false;
  place.y = top_ + offset_;
  return place;
}

}  // namespace zovk
