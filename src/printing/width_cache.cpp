/*
 * Remembers TextWidth results for texts of at most kMaxTextBytes, keyed by the text. The map is
 * emptied on a font change and whenever it reaches kMaxEntries, so it never grows past that.
 */
#include "printing/width_cache.h"

namespace zovk {

void WidthCache::SetFont(const CanvasFont& font) {
  widths_.clear();
  canvas_.SetFont(font);
}

int WidthCache::TextWidth(std::string_view text) {
  if (text.size() > kMaxTextBytes) return canvas_.TextWidth(text);
  std::string key(text);
  const auto it = widths_.find(key);
  if (it != widths_.end()) return it->second;
  if (widths_.size() >= kMaxEntries) widths_.clear();
  const int width = canvas_.TextWidth(text);
  widths_.emplace(std::move(key), width);
  return width;
}

}  // namespace zovk
