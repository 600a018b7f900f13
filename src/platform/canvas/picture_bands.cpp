/*
 * Cuts a picture into Cairo image surfaces of whole rows, top to bottom, each holding about
 * kPictureBandBytes.
 */
#include "platform/canvas/picture_bands.h"

#include <algorithm>
#include <string>

#include "platform/printer.h"

namespace zovk {

std::vector<CairoSurfacePtr> NewPictureBands(cairo_format_t format, int width, int height) {
  const int stride = cairo_format_stride_for_width(format, width);
  // With a stride of 4000 bytes, 16 MiB / 4000 gives 4194 rows a band. A row wider than the limit
  // still gets one row a band, and a stride of 0 or less puts every row in a single band.
  const int band_rows =
      stride > 0
          ? static_cast<int>(std::max<std::size_t>(1, kPictureBandBytes / static_cast<std::size_t>(stride)))
          : height;
  std::vector<CairoSurfacePtr> bands;
  for (int top = 0; top < height; top += band_rows) {
    // The last band takes what is left: a height of 10000 at 4194 rows gives bands of 4194, 4194
    // and 1612 rows.
    bands.emplace_back(cairo_image_surface_create(format, width, std::min(band_rows, height - top)));
    const cairo_status_t status = cairo_surface_status(bands.back().get());
    if (status != CAIRO_STATUS_SUCCESS) {
      throw PrinterError(std::string("Unable to prepare an image for printing: ") +
                         cairo_status_to_string(status));
    }
  }
  return bands;
}

}  // namespace zovk
