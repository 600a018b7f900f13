#include "printing/text_layout.h"

#include <algorithm>
#include <cmath>

#include "printing/device_units.h"
#include "printing/justification.h"

namespace zovk {
namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

bool NextLine(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
  line = text.substr(pos, end - pos);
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

std::vector<std::string> WrapWords(const std::vector<std::string>& words, std::int64_t width, bool justify,
                                   Canvas& canvas) {
  std::vector<std::string> pieces;
  std::int64_t w = 0;
  std::string piece;
  for (const std::string& v : words) {
    const std::int64_t step = canvas.TextWidth(" " + v);
    if (w + step > width) {
      w = canvas.TextWidth(v + " ");
      pieces.push_back(justify ? JustifyPiece(std::move(piece), width, canvas) : std::move(piece));
      piece = v;
    } else {
      piece += ' ';
      piece += v;
      w += step;
    }
  }
  pieces.push_back(std::move(piece));
  return pieces;
}

std::int64_t AlignedX(TextAlignment alignment, std::int64_t left, std::int64_t width,
                      std::int64_t text_width) {
  switch (alignment) {
    case TextAlignment::kCenter:
      return left + RoundHalfEven(static_cast<double>(width - text_width) * 0.5);
    case TextAlignment::kRight:
      return left + width - text_width;
    default:
      return left;
  }
}

LinePlacer::Place LinePlacer::Next() {
  Place place;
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
