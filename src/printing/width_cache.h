#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/printer.h"

namespace zovk {

// A canvas that remembers the widths of short texts (words with their blank) in the current
// font, so a text job measures each word once instead of on every line. Everything else is
// passed to the canvas it wraps.
class WidthCache : public Canvas {
 public:
  static constexpr std::size_t kMaxTextBytes = 64;
  static constexpr std::size_t kMaxEntries = 1 << 16;

  explicit WidthCache(Canvas& canvas) : canvas_(canvas) {}
  void SetFont(const CanvasFont& font) override;
  const CanvasFont& Font() const override { return canvas_.Font(); }
  int TextWidth(std::string_view text) override;
  int TextHeight(std::string_view text) override { return canvas_.TextHeight(text); }
  void TextOut(int x, int y, std::string_view text) override { canvas_.TextOut(x, y, text); }
  void StretchDraw(int left, int top, int right, int bottom, const Picture& picture) override {
    canvas_.StretchDraw(left, top, right, bottom, picture);
  }

 private:
  Canvas& canvas_;
  std::unordered_map<std::string, int> widths_;
};

}  // namespace zovk
