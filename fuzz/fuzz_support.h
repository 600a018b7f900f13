#pragma once

// Small helpers shared by the fuzz targets: a failed check aborts with its text, so libFuzzer
// keeps the input as a crash.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)

#define FUZZ_FAIL(why)                                            \
  do {                                                            \
    std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, why); \
    std::abort();                                                 \
  } while (false)

namespace zovk::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits at every `sep`; n separators give n + 1 parts.
inline std::vector<std::string> SplitAt(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    parts.emplace_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// True when `part` lies wholly inside `whole` (the same bytes, not a copy).
inline bool ViewInside(std::string_view part, std::string_view whole) {
  const auto p = reinterpret_cast<std::uintptr_t>(part.data());
  const auto w = reinterpret_cast<std::uintptr_t>(whole.data());
  return part.empty() || (p >= w && p + part.size() <= w + whole.size());
}

// Removes `path` and everything under it; never follows a symbolic link.
inline void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// A private directory for the process, made once, under ZOVK_FUZZ_TMP when set (scripts/fuzz
// points it at a directory it removes afterwards), else in /dev/shm when it can be written (the
// targets that write files run many times a second), else in TMPDIR or /tmp.
inline const std::string& PrivateTempDir() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string* const dir = [] {
    const char* chosen = std::getenv("ZOVK_FUZZ_TMP");
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    if (::access("/dev/shm", W_OK | X_OK) == 0) base = "/dev/shm";
    if (chosen != nullptr && *chosen != '\0') base = chosen;
    std::string pattern = base + "/zovk-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] { RemoveTree(PrivateTempDir()); });
    return new std::string(pattern);
  }();
  return *dir;
}

// A canvas with plain metrics: every byte is `byte_width` units wide, every text 50 high.
class PlainCanvas : public Canvas {
 public:
  explicit PlainCanvas(int byte_width = 10) : byte_width_(byte_width) {}
  void SetFont(const CanvasFont& font) override { font_ = font; }
  const CanvasFont& Font() const override { return font_; }
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * byte_width_; }
  int TextHeight(std::string_view) override { return 50; }
  void TextOut(int, int, std::string_view) override {}
  void StretchDraw(int, int, int, int, const Picture&) override {}

 private:
  int byte_width_;
  CanvasFont font_;
};

// A strict JSON syntax check (RFC 8259); bytes from 0x80 up pass inside strings.
class JsonChecker {
 public:
  static bool Valid(std::string_view text) {
    JsonChecker c(text);
    c.Blanks();
    if (!c.Value(0)) return false;
    c.Blanks();
    return c.pos_ == text.size();
  }

 private:
  explicit JsonChecker(std::string_view text) : s_(text) {}

  bool More() const { return pos_ < s_.size(); }
  char Peek() const { return More() ? s_[pos_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c || !More()) return false;
    ++pos_;
    return true;
  }
  void Blanks() {
    while (More() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool Word(std::string_view w) {
    if (s_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  static bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  bool String() {
    if (!Eat('"')) return false;
    while (More()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') continue;
      if (!More()) return false;
      const char e = s_[pos_++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (!More() || !Hex(s_[pos_++])) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool Number() {
    Eat('-');
    if (Eat('0')) {
    } else if (More() && Digit(Peek()) && Peek() != '0') {
      while (More() && Digit(Peek())) ++pos_;
    } else {
      return false;
    }
    if (Eat('.')) {
      if (!(More() && Digit(Peek()))) return false;
      while (More() && Digit(Peek())) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!(More() && Digit(Peek()))) return false;
      while (More() && Digit(Peek())) ++pos_;
    }
    return true;
  }
  bool Value(int depth) {
    if (depth > 64) return false;
    Blanks();
    switch (Peek()) {
      case '{': {
        ++pos_;
        Blanks();
        if (Eat('}')) return true;
        do {
          Blanks();
          if (!String()) return false;
          Blanks();
          if (!Eat(':') || !Value(depth + 1)) return false;
          Blanks();
        } while (Eat(','));
        return Eat('}');
      }
      case '[': {
        ++pos_;
        Blanks();
        if (Eat(']')) return true;
        do {
          if (!Value(depth + 1)) return false;
          Blanks();
        } while (Eat(','));
        return Eat(']');
      }
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace zovk::fuzz
