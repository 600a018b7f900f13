/*
 * Gives a page's printable size in device dots and loads the drawing module once.
 */
#include "platform/canvas_module.h"

#include <cmath>
#include <stdexcept>

#include "platform/module_loader.h"

namespace zovk {

int PageGeometry::PageWidth() const {
  // A point is 1/72 inch, so 576 pt at 300 dpi gives 2400 dots.
  return static_cast<int>(std::lround(printable_width_pt * xdpi / 72.0));
}

int PageGeometry::PageHeight() const {
  return static_cast<int>(std::lround(printable_height_pt * ydpi / 72.0));
}

CanvasModule& LoadedCanvasModule() {
  using Entry = CanvasModule* (*)();
  // This static is set on the first successful call only; if loading throws, the next call tries
  // again.
  static CanvasModule* const module = [] {
    try {
      return reinterpret_cast<Entry>(LoadModuleSymbol("zovk4-canvas.so", kCanvasModuleSymbol))();
    } catch (const std::runtime_error& e) {
      throw PrinterError(std::string("Unable to load the drawing module: ") + e.what());
    }
  }();
  return *module;
}

}  // namespace zovk
