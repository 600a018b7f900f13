#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

#include "platform/printer.h"

namespace zovk {

// An image decoded by gdk-pixbuf. A JPEG keeps its file bytes so that a PDF can embed it unchanged.
class PixbufPicture : public Picture {
 public:
  explicit PixbufPicture(GdkPixbuf* pixbuf);  // takes the reference
  ~PixbufPicture() override;
  PixbufPicture(const PixbufPicture&) = delete;
  PixbufPicture& operator=(const PixbufPicture&) = delete;

  int Width() const override;
  int Height() const override;
  // The JPEG file the pixels came from, embedded as it is wherever the picture is drawn.
  void KeepJpeg(std::string file_bytes);
  // The image as a Cairo surface (made on first use, owned by the picture).
  cairo_surface_t* Surface() const;

 private:
  GdkPixbuf* pixbuf_;
  std::string jpeg_bytes_;
  mutable cairo_surface_t* surface_ = nullptr;
};

// Largest image accepted: a side of 32767 pixels, 1 GiB decoded (4 bytes a pixel).
inline constexpr int kMaxPictureSide = 32767;
inline constexpr unsigned long long kMaxPictureBytes = 1ULL << 30;

// Reads the image at `path` by its content. Raises PrinterError with gdk-pixbuf's message, or
// before decoding when the header announces an image past the limits above. Only the formats of
// the printed extensions are taken: BMP, XPM, ICO, JPEG, PNG and PNM.
std::unique_ptr<PixbufPicture> LoadPixbufPicture(const std::string& path);

}  // namespace zovk
