#include "printing/justification.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "printing/text_layout.h"

namespace zovk {
namespace {

// A trimmed piece as its blank runs and the text between them (one more text than runs).
struct Runs {
  std::vector<std::string_view> texts;
  std::vector<std::size_t> blanks;
};

Runs SplitRuns(std::string_view piece) {
  Runs r;
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = piece.find(' ', start);
    if (blank == std::string_view::npos) break;
    const std::size_t end = std::min(piece.find_first_not_of(' ', blank), piece.size());
    r.texts.push_back(piece.substr(start, blank - start));
    r.blanks.push_back(end - blank);
    start = end;
  }
  r.texts.push_back(piece.substr(start));
  return r;
}

// The run lengths after the first `k` insertions. In pass m every run of at least m blanks,
// from the right, takes one blank for each m it holds (the search for m blanks walks leftwards
// through it); after pass m every run holds more than m, so each pass widens every run.
std::vector<std::size_t> WidenedRuns(std::vector<std::size_t> blanks, std::size_t k) {
  std::size_t done = 0;
  for (std::size_t m = 1; done < k; ++m) {
    for (std::size_t i = blanks.size(); i-- > 0 && done < k;) {
      if (blanks[i] < m) continue;
      const std::size_t take = std::min(blanks[i] / m, k - done);
      blanks[i] += take;
      done += take;
    }
  }
  return blanks;
}

std::string Join(const Runs& r, const std::vector<std::size_t>& blanks) {
  std::string out(r.texts[0]);
  for (std::size_t i = 0; i < blanks.size(); ++i) {
    out.append(blanks[i], ' ');
    out.append(r.texts[i + 1]);
  }
  return out;
}

}  // namespace

std::string JustifyPiece(std::string piece, std::int64_t width, Canvas& canvas) {
  const std::int64_t blank = canvas.TextWidth(" ");
  const std::int64_t limit = width - blank;
  const std::int64_t start_width = canvas.TextWidth(piece);
  if (start_width > limit) return piece;
  const std::string_view trimmed = TrimControls(piece);
  const Runs runs = SplitRuns(trimmed);
  if (runs.blanks.empty()) return std::string(trimmed);

  // The first k whose piece is wider than the limit. The widths grow with k; a blank's width
  // makes a first guess that is usually right. It is checked from below first, so that the
  // piece measured last is usually the one returned (and drawn next).
  const auto piece_at = [&](std::size_t k) { return Join(runs, WidenedRuns(runs.blanks, k)); };
  const auto wide_at = [&](std::size_t k) { return canvas.TextWidth(piece_at(k)) > limit; };
  std::size_t guess = 1;
  if (blank > 0) {
    const auto trimmed_bytes = static_cast<std::int64_t>(piece.size() - trimmed.size());
    const std::int64_t missing = limit - (start_width - trimmed_bytes * blank);
    guess = static_cast<std::size_t>(
        std::clamp<std::int64_t>(missing / blank + 1, 1, static_cast<std::int64_t>(kMaxJustifyBlanks)));
  }
  std::size_t narrow = 0;  // the largest k known not to be wide (0: none checked)
  std::size_t wide = 0;    // the smallest k known to be wide
  if (guess > 1 && wide_at(guess - 1)) {
    wide = guess - 1;
  } else {
    narrow = guess - 1;
    for (std::size_t step = 1; wide == 0; step *= 2) {
      const std::size_t next = std::min(narrow + step, kMaxJustifyBlanks);
      if (next == narrow) return piece_at(narrow);  // the bound: as wide as it gets
      if (wide_at(next)) {
        wide = next;
      } else {
        narrow = next;
      }
    }
  }
  while (wide - narrow > 1) {
    const std::size_t mid = narrow + (wide - narrow) / 2;
    if (wide_at(mid)) {
      wide = mid;
    } else {
      narrow = mid;
    }
  }
  return piece_at(wide);
}

}  // namespace zovk
