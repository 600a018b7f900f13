#include "platform/canvas/pixbuf_picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace zovk {
namespace {

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

constexpr std::array<std::string_view, 6> kPrintedFormats = {"bmp", "xpm", "ico", "jpeg", "png", "pnm"};

bool TooLarge(long long width, long long height) {
  return width > kMaxPictureSide || height > kMaxPictureSide ||
         static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4 >
             kMaxPictureBytes;
}

std::string Quoted(const std::string& path) { return "\u201c" + path + "\u201d"; }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw PrinterError("Failed to read image " + Quoted(path));
  return bytes;
}

// Cairo wants native-endian 32-bit pixels with premultiplied alpha.
cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
  const int src_stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface =
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    throw PrinterError("Unable to prepare an image for printing: " + why);
  }
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int dst_stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guchar* s = src + static_cast<std::ptrdiff_t>(y) * src_stride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dst_stride);
    for (int x = 0; x < width; ++x, s += channels) {
      const std::uint32_t a = alpha ? s[3] : 255u;
      const auto pre = [a](guchar c) { return (c * a + 127u) / 255u; };
      d[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

PixbufPicture::PixbufPicture(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {}

void PixbufPicture::KeepJpeg(std::string file_bytes) { jpeg_bytes_ = std::move(file_bytes); }

PixbufPicture::~PixbufPicture() {
  if (surface_) cairo_surface_destroy(surface_);
  g_object_unref(pixbuf_);
}

int PixbufPicture::Width() const { return gdk_pixbuf_get_width(pixbuf_); }

int PixbufPicture::Height() const { return gdk_pixbuf_get_height(pixbuf_); }

cairo_surface_t* PixbufPicture::Surface() const {
  if (surface_) return surface_;
  surface_ = SurfaceFromPixbuf(pixbuf_);
  if (!jpeg_bytes_.empty()) {
    // The PDF then carries the file's JPEG stream instead of re-encoded pixels; the surface owns it.
    auto* copy = new std::string(std::move(jpeg_bytes_));
    const cairo_status_t status = cairo_surface_set_mime_data(
        surface_, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(copy->data()), copy->size(),
        [](void* data) { delete static_cast<std::string*>(data); }, copy);
    if (status != CAIRO_STATUS_SUCCESS) delete copy;
  }
  return surface_;
}

std::unique_ptr<PixbufPicture> LoadPixbufPicture(const std::string& path) {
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
    gchar* name = gdk_pixbuf_format_get_name(format);
    format_name = name ? name : "";
    g_free(name);
    bool printed = false;
    for (std::string_view f : kPrintedFormats) printed = printed || f == format_name;
    if (!printed) {
      throw PrinterError("Image " + Quoted(path) + " is in a format that is not printed (" + format_name +
                         ")");
    }
  }
  // Without a recognised header the loader of the extension reports what is wrong.
  GError* raw_error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &raw_error);
  ErrorPtr error(raw_error);
  if (pixbuf == nullptr) {
    throw PrinterError(error ? error->message : "Failed to load image " + Quoted(path));
  }
  // Owned from here on, whatever happens next. A file whose header told nothing but that decoded
  // anyway is not taken: its size was never checked.
  auto picture = std::make_unique<PixbufPicture>(pixbuf);
  if (format == nullptr || picture->Width() <= 0 || picture->Height() <= 0 ||
      TooLarge(picture->Width(), picture->Height())) {
    throw PrinterError("Image " + Quoted(path) + " cannot be printed");
  }
  // CMYK JPEGs come with an alpha channel; only plain grey and RGB ones are embedded as they are.
  if (format_name == "jpeg" && !gdk_pixbuf_get_has_alpha(pixbuf)) picture->KeepJpeg(ReadWhole(path));
  return picture;
}

}  // namespace zovk
