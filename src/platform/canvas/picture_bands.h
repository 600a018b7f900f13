#pragma once

#include <cairo.h>

#include <cstddef>
#include <vector>

#include "platform/canvas/cairo_resource.h"

namespace zovk {

// A picture is held as horizontal bands of about this many bytes, each its own image: a PDF
// writer makes its copy of one band at a time instead of one of the whole picture.
inline constexpr std::size_t kPictureBandBytes = std::size_t{16} << 20;

// Image surfaces of `width` pixels stacked top to bottom to `height` rows, uninitialised; one
// surface when the picture fits in a band. Raises PrinterError when Cairo cannot make them.
std::vector<CairoSurfacePtr> NewPictureBands(cairo_format_t format, int width, int height);

}  // namespace zovk
