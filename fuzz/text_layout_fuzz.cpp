// Lines, words, wrapping and justification of a text job, measured on a plain-metrics canvas.
// Input: byte 0 picks the width of a byte (1 to 12 units), bytes 1-2 the line width (signed),
// byte 3 whether pieces are justified, the rest is the text.
// Checks: lines give the text back, words are the text's non-blank bytes, wrapped pieces joined
// give back the words, a piece of several words fits, justification only widens blank runs.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "printing/justification.h"
#include "printing/text_layout.h"

using namespace zovk;

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string WithoutControls(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (!IsControl(c)) out += c;
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// Texts between runs of blanks, and the run lengths.
void BlankRuns(std::string_view text, std::vector<std::string_view>& texts, std::vector<std::size_t>& runs) {
  std::size_t start = 0;
  while (true) {
    const std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_not_of(' ', blank), text.size());
    texts.push_back(text.substr(start, blank - start));
    runs.push_back(end - blank);
    start = end;
  }
  texts.push_back(text.substr(start));
}

void CheckJustified(const std::string& piece, std::int64_t width, Canvas& canvas) {
  const std::string result = JustifyPiece(piece, width, canvas);
  const std::int64_t limit = width - canvas.TextWidth(" ");
  if (canvas.TextWidth(piece) > limit) {
    FUZZ_CHECK(result == piece);
    return;
  }
  const std::string_view trimmed = TrimControls(piece);
  std::vector<std::string_view> texts;
  std::vector<std::size_t> runs;
  BlankRuns(trimmed, texts, runs);
  if (runs.empty()) {
    FUZZ_CHECK(result == trimmed);
    return;
  }
  std::vector<std::string_view> result_texts;
  std::vector<std::size_t> result_runs;
  BlankRuns(result, result_texts, result_runs);
  FUZZ_CHECK(result_texts == texts && result_runs.size() == runs.size());
  std::size_t added = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    FUZZ_CHECK(result_runs[i] >= runs[i]);
    added += result_runs[i] - runs[i];
  }
  FUZZ_CHECK(added >= 1 && added <= kMaxJustifyBlanks);
  FUZZ_CHECK(canvas.TextWidth(result) > limit || added == kMaxJustifyBlanks);
  // The fewest blanks that pass the limit: one blank less stays within it.
  FUZZ_CHECK(canvas.TextWidth(result) - canvas.TextWidth(" ") <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  fuzz::PlainCanvas canvas(1 + data[0] % 12);
  const auto width = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[1] | (data[2] << 8)));
  const bool justify = (data[3] & 1) != 0;
  const std::string text(fuzz::AsText(data + 4, size - 4));

  std::size_t pos = 0;
  std::string_view line;
  std::size_t line_bytes = 0;
  std::vector<std::string_view> lines;
  while (NextLine(text, pos, line)) {
    FUZZ_CHECK(fuzz::ViewInside(line, text) && line.find_first_of("\r\n") == std::string_view::npos);
    line_bytes += line.size();
    lines.push_back(line);
  }
  std::size_t break_bytes = 0;
  for (const char c : text) break_bytes += (c == '\r' || c == '\n') ? 1 : 0;
  FUZZ_CHECK(line_bytes + break_bytes == text.size());

  for (const std::string_view l : lines) {
    const std::vector<std::string> words = SplitWords(l);
    if (l.find('"') == std::string_view::npos) {
      for (const std::string& w : words) FUZZ_CHECK(!w.empty() && WithoutControls(w) == w);
      FUZZ_CHECK(Join(words, "") == WithoutControls(l));
    }
    const std::vector<std::string> pieces = WrapWords(words, width, justify, canvas);
    FUZZ_CHECK(!pieces.empty());
    if (!justify) {
      if (!words.empty()) FUZZ_CHECK(Join(pieces, " ") == " " + Join(words, " "));
      // Which words each piece holds, from the lengths; a piece of several words fits the width.
      std::size_t next = 0;
      for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::size_t length = 0;
        std::size_t count = 0;
        if (p > 0) {  // every later piece starts with a word of its own
          FUZZ_CHECK(next < words.size());
          length = words[next++].size();
          count = 1;
        }
        while (length < pieces[p].size() && next < words.size()) {
          length += 1 + words[next++].size();
          ++count;
        }
        FUZZ_CHECK(length == pieces[p].size());
        if (count > 1) FUZZ_CHECK(canvas.TextWidth(pieces[p]) <= width);
        if (p + 1 < pieces.size()) CheckJustified(pieces[p], width, canvas);
      }
      FUZZ_CHECK(next == words.size());
    } else {
      std::string all_words;
      for (const std::string& w : words) all_words += WithoutControls(w);
      std::string all_pieces;
      for (const std::string& piece : pieces) all_pieces += WithoutControls(piece);
      FUZZ_CHECK(all_words == all_pieces);
    }
  }
  return 0;
}
