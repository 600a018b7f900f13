/*
 * Decodes a PNG with libpng straight into the rows of picture bands. It applies the expansions
 * Cairo's own PNG reader applies and converts each row to Cairo's pixel layout as libpng hands it
 * over. PngRead owns the libpng structures. ReadHeader sets up the transformations and picks the
 * Cairo format, then ReadRows fills row pointers that span every band. libpng reports its errors
 * by longjmp into whichever of the two set the jump buffer, and either one then returns false, so
 * ReadPngBands returns an empty result instead of throwing.
 */
#include "platform/canvas/png_bands.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/c_resource.h"
#include "platform/canvas/picture_bands.h"

namespace zovk {
namespace {

using FilePtr = CResource<FILE, ::fclose>;

// libpng's read and info structures, freed together.
class PngRead {
 public:
  // A failed allocation leaves png_ or info_ null, and the caller checks both before any use.
  PngRead() : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning)) {
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
  }
  ~PngRead() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  // libpng's error callback must not return. Jumping back to the setjmp in ReadHeader or ReadRows
  // makes them return false, and the message is dropped.
  [[noreturn]] static void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  // Replaces libpng's default warning output with nothing.
  static void OnWarning(png_structp, png_const_charp) {}

  png_structp png_;
  png_infop info_ = nullptr;
};

// This is a rounded a × c / 255 without a division. For a = 128 and c = 255, temp = 32768, and
// (32768 + 128) >> 8 = 128. For a = 255 each channel comes back unchanged.
std::uint32_t MultiplyAlpha(std::uint32_t alpha, std::uint32_t color) {
  const std::uint32_t temp = alpha * color + 0x80;
  return (temp + (temp >> 8)) >> 8;
}

// RGBA bytes to native-endian premultiplied ARGB, in place.
void Premultiply(png_structp, png_row_infop row_info, png_bytep data) {
  // The filler or alpha byte makes every pixel 4 bytes, so rowbytes is a multiple of 4.
  for (png_size_t i = 0; i < row_info->rowbytes; i += 4) {
    png_bytep base = data + i;
    const std::uint32_t alpha = base[3];
    std::uint32_t pixel = 0;
    // A fully transparent pixel is stored as all zeros, whatever its colour bytes held.
    if (alpha != 0) {
      std::uint32_t red = base[0], green = base[1], blue = base[2];
      if (alpha != 0xff) {
        red = MultiplyAlpha(alpha, red);
        green = MultiplyAlpha(alpha, green);
        blue = MultiplyAlpha(alpha, blue);
      }
      pixel = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
    // memcpy stores the word in host byte order, as Cairo's 32-bit formats expect, without a typed
    // store through the byte pointer.
    std::memcpy(base, &pixel, sizeof pixel);
  }
}

// RGB and a filler byte to native-endian xRGB, in place.
void ToXrgb(png_structp, png_row_infop row_info, png_bytep data) {
  for (png_size_t i = 0; i < row_info->rowbytes; i += 4) {
    png_bytep base = data + i;
    // The fourth byte, the filler, is not read: the top byte is set to 0xff directly.
    const std::uint32_t pixel =
        (0xffu << 24) | (std::uint32_t{base[0]} << 16) | (std::uint32_t{base[1]} << 8) | base[2];
    std::memcpy(base, &pixel, sizeof pixel);
  }
}

// libpng leaves these two by longjmp on a fault: nothing in them has a destructor.
bool ReadHeader(png_structp png, png_infop info, FILE* file, png_uint_32* width, png_uint_32* height,
                cairo_format_t* format) {
  // setjmp returns nonzero only when OnError jumps back here.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  int depth = 0, color_type = 0, interlace = 0;
  png_get_IHDR(png, info, width, height, &depth, &color_type, &interlace, nullptr, nullptr);
  // The transformations of Cairo's reader, so a picture prints as it did when Cairo read it.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  // A tRNS chunk becomes a real alpha channel, which later selects RGBA and ARGB32.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // With interlacing handled by libpng, png_read_image gives whole rows but needs every row
  // pointer at once.
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  // Gives RGB rows an opaque fourth byte so that every output pixel is 4 bytes.
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  // The header is read again for the transformed output, so the second png_get_IHDR sees the depth
  // and colour type the rows will have.
  png_read_update_info(png, info);
  png_get_IHDR(png, info, width, height, &depth, &color_type, &interlace, nullptr, nullptr);
  // Anything but 8-bit RGB or RGBA after the transformations is refused, and the caller falls back
  // to gdk-pixbuf.
  if (depth != 8) return false;
  if (color_type == PNG_COLOR_TYPE_RGB_ALPHA) {
    *format = CAIRO_FORMAT_ARGB32;
    // The user transform runs on each row after libpng's own and rewrites it in place.
    png_set_read_user_transform_fn(png, Premultiply);
  } else if (color_type == PNG_COLOR_TYPE_RGB) {
    *format = CAIRO_FORMAT_RGB24;
    png_set_read_user_transform_fn(png, ToXrgb);
  } else {
    return false;
  }
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  // A corrupt data stream ends here with false after some rows are already written; the caller
  // then drops every band.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

}  // namespace

std::vector<CairoSurfacePtr> ReadPngBands(const std::string& path, int width, int height) {
  // The "e" in the mode opens the file close-on-exec (a glibc extension).
  const FilePtr file(std::fopen(path.c_str(), "rbe"));
  if (!file) return {};
  const PngRead read;
  if (read.png() == nullptr || read.info() == nullptr) return {};
  png_uint_32 file_width = 0;
  png_uint_32 file_height = 0;
  cairo_format_t format = CAIRO_FORMAT_RGB24;
  if (!ReadHeader(read.png(), read.info(), file.get(), &file_width, &file_height, &format)) return {};
  // The bands are sized from the caller's width and height, which were checked against the limits,
  // so a file that libpng reads at another size is refused.
  if (file_width != static_cast<png_uint_32>(width) || file_height != static_cast<png_uint_32>(height))
    return {};
  // A Cairo failure here throws PrinterError instead of giving an empty result.
  std::vector<CairoSurfacePtr> bands = NewPictureBands(format, width, height);
  // An interlaced picture comes in passes over every row: all the rows stay reachable.
  std::vector<png_bytep> rows;
  // One pointer per picture row, in order across all bands, so libpng sees a single list even
  // though the rows lie in separate surfaces.
  rows.reserve(static_cast<std::size_t>(height));
  for (const CairoSurfacePtr& band : bands) {
    cairo_surface_flush(band.get());
    unsigned char* data = cairo_image_surface_get_data(band.get());
    const int stride = cairo_image_surface_get_stride(band.get());
    for (int y = 0; y < cairo_image_surface_get_height(band.get()); ++y) {
      rows.push_back(data + static_cast<std::ptrdiff_t>(y) * stride);
    }
  }
  if (!ReadRows(read.png(), read.info(), rows.data())) return {};
  for (const CairoSurfacePtr& band : bands) cairo_surface_mark_dirty(band.get());
  return bands;
}

}  // namespace zovk
