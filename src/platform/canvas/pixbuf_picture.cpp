#include "platform/canvas/pixbuf_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/canvas/picture_bands.h"
#include "platform/canvas/png_bands.h"
#include "platform/glib_resource.h"
#include "platform/jpeg_header.h"

namespace zovk {
namespace {

constexpr std::array<std::string_view, 6> kPrintedFormats = {"bmp", "xpm", "ico", "jpeg", "png", "pnm"};

bool TooLarge(long long width, long long height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4 >
             kMaxPictureBytes;
}

std::string Quoted(const std::string& path) { return "\u201c" + path + "\u201d"; }

CairoSurfacePtr NewSurface(cairo_format_t format, int width, int height) {
  CairoSurfacePtr surface(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw PrinterError(std::string("Unable to prepare an image for printing: ") +
                       cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  return surface;
}

// One opaque pixel with the file's bytes as its JPEG data: a PDF embeds the file at the size its
// header gives, and nothing decodes it. A surface of the picture's size, even never written, would
// be copied in full when Cairo lets go of the snapshot it keeps of every picture drawn. Cairo
// keeps the pointer: `release` frees the bytes with the surface; without it they are the caller's,
// read again when a document that drew the surface is written.
CairoSurfacePtr JpegSurface(std::string_view bytes, cairo_destroy_func_t release, void* closure) {
  CairoSurfacePtr surface = NewSurface(CAIRO_FORMAT_RGB24, 1, 1);
  const cairo_status_t status = cairo_surface_set_mime_data(
      surface.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
      release, closure);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PrinterError(std::string("Unable to prepare an image for printing: ") +
                       cairo_status_to_string(status));
  }
  return surface;
}

// Cairo wants native-endian 32-bit pixels with premultiplied alpha.
std::vector<CairoSurfacePtr> BandsFromPixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
  const int src_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<CairoSurfacePtr> bands =
      NewPictureBands(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  int top = 0;
  for (const CairoSurfacePtr& band : bands) {
    cairo_surface_flush(band.get());
    unsigned char* dst = cairo_image_surface_get_data(band.get());
    const int dst_stride = cairo_image_surface_get_stride(band.get());
    const int rows = cairo_image_surface_get_height(band.get());
    for (int y = 0; y < rows; ++y) {
      const guchar* s = src + static_cast<std::ptrdiff_t>(top + y) * src_stride;
      auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dst_stride);
      for (int x = 0; x < width; ++x, s += channels) {
        const std::uint32_t a = alpha ? s[3] : 255u;
        const auto pre = [a](guchar c) { return (c * a + 127u) / 255u; };
        d[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
      }
    }
    cairo_surface_mark_dirty(band.get());
    top += rows;
  }
  return bands;
}

// gdk-pixbuf decodes; its pixels are let go as soon as they are in the bands.
std::vector<CairoSurfacePtr> DecodedBands(const std::string& path, bool header_read) {
  GError* raw_error = nullptr;
  const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), &raw_error));
  const GErrorPtr error(raw_error);
  if (!pixbuf) throw PrinterError(error ? error->message : "Failed to load image " + Quoted(path));
  // A file whose header told nothing but that decoded anyway is not taken: its size was never checked.
  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  if (!header_read || width <= 0 || height <= 0 || TooLarge(width, height)) {
    throw PrinterError("Image " + Quoted(path) + " cannot be printed");
  }
  return BandsFromPixbuf(pixbuf.get());
}

}  // namespace

PixbufPicture::PixbufPicture(std::vector<CairoSurfacePtr> bands)
    : bands_(std::move(bands)), width_(cairo_image_surface_get_width(bands_.front().get())), height_(0) {
  for (const CairoSurfacePtr& band : bands_) height_ += cairo_image_surface_get_height(band.get());
}

PixbufPicture::PixbufPicture(CairoSurfacePtr surface, int width, int height)
    : width_(width), height_(height) {
  bands_.push_back(std::move(surface));
}

std::unique_ptr<PixbufPicture> LoadPixbufPicture(const std::string& path, std::string_view bytes) {
  int width = 0;
  int height = 0;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
  std::string format_name;
  if (format != nullptr) {
    // The header alone: a huge image is refused before any memory is spent on it.
    if (TooLarge(width, height)) {
      throw PrinterError("Image " + Quoted(path) + " is too large to print (" + std::to_string(width) +
                         " x " + std::to_string(height) + " pixels)");
    }
    const GCharPtr name(gdk_pixbuf_format_get_name(format));
    format_name = name ? name.get() : "";
    bool printed = false;
    for (std::string_view f : kPrintedFormats) printed = printed || f == format_name;
    if (!printed) {
      throw PrinterError("Image " + Quoted(path) + " is in a format that is not printed (" + format_name +
                         ")");
    }
  }
  if (format_name == "jpeg") {
    // CMYK and the rarer codings are decoded below, like every other picture.
    const auto embedded = [width, height](std::string_view content) {
      const std::optional<JpegHeader> header = ReadEmbeddableJpegHeader(content);
      return header && header->width == width && header->height == height;
    };
    if (!bytes.empty()) {
      if (embedded(bytes)) {
        return std::make_unique<PixbufPicture>(JpegSurface(bytes, nullptr, nullptr), width, height);
      }
    } else {
      gchar* raw_bytes = nullptr;
      gsize size = 0;
      GError* raw_error = nullptr;
      const bool read = g_file_get_contents(path.c_str(), &raw_bytes, &size, &raw_error) != FALSE;
      GCharPtr file(raw_bytes);
      const GErrorPtr error(raw_error);
      if (!read) throw PrinterError(error ? error->message : "Failed to read image " + Quoted(path));
      const std::string_view content(file.get(), size);
      if (embedded(content)) {
        CairoSurfacePtr surface = JpegSurface(content, g_free, file.get());
        file.release();  // the surface's now
        return std::make_unique<PixbufPicture>(std::move(surface), width, height);
      }
    }
  }
  if (format_name == "png") {
    std::vector<CairoSurfacePtr> bands = ReadPngBands(path, width, height);
    // What libpng cannot read, gdk-pixbuf reads or explains.
    if (!bands.empty()) return std::make_unique<PixbufPicture>(std::move(bands));
  }
  if (static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4 >
      kMaxDecodedPictureBytes) {
    throw PrinterError("Image " + Quoted(path) + " is too large to print (" + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels)");
  }
  return std::make_unique<PixbufPicture>(DecodedBands(path, format != nullptr));
}

}  // namespace zovk
