#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/cairo_resource.h"
#include "platform/printer.h"

namespace zovk {

// A picture ready for drawing: image surfaces whose pixels are decoded once, straight into
// them, in bands from top to bottom (picture_bands.h), or for a JPEG a surface of one pixel
// carrying the file's bytes for a PDF to embed as they are. It is drawn scaled by the surfaces'
// own size.
class PixbufPicture : public Picture {
 public:
  explicit PixbufPicture(std::vector<CairoSurfacePtr> bands);
  PixbufPicture(CairoSurfacePtr surface, int width, int height);
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  const std::vector<CairoSurfacePtr>& Bands() const { return bands_; }

 private:
  std::vector<CairoSurfacePtr> bands_;
  int width_;
  int height_;
};

// Largest image accepted: a side of 32767 pixels, 1 GiB decoded (4 bytes a pixel).
inline constexpr int kMaxPictureSide = 32767;
inline constexpr unsigned long long kMaxPictureBytes = 1ULL << 30;
// Pictures that gdk-pixbuf decodes (every format but PNG and a JPEG embedded as it is) hold their
// pixels twice while they are converted: at most 512 MiB decoded, still twice a full A3 page at
// 600 dpi.
inline constexpr unsigned long long kMaxDecodedPictureBytes = 1ULL << 29;

// Reads the image at `path` by its content. Raises PrinterError with gdk-pixbuf's message, or
// before decoding when the header announces an image past the limits above. Only the formats of
// the printed extensions are taken: BMP, XPM, ICO, JPEG, PNG and PNM. `bytes`, when not empty,
// is the file's content, kept by the caller for longer than the picture and its documents: a JPEG
// embedded as it is carries them, not a copy. Everything else is read from `path`.
std::unique_ptr<PixbufPicture> LoadPixbufPicture(const std::string& path, std::string_view bytes);

}  // namespace zovk
