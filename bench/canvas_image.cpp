// Prints a picture fitted on a page of the default printer through the real printer object,
// as image printing does: `bench_canvas_image IMAGE [--text]` (--text adds a page of text first).
// `bench_canvas_image --make-jpeg PATH WIDTH HEIGHT` writes a photo-like test JPEG.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/cups_printer.h"
#include "platform/lazy_picture_loader.h"

namespace {

// Fills each pixel from a fixed seed, so every run with the same width and height writes the same
// image: a smooth wave, two gradients and per-pixel noise, which together give a photo-like
// picture for JPEG to compress.
int MakeJpeg(const char* path, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      // The remainder lies in 0..23, so the noise lies in -12..11.
      const int noise = static_cast<int>((seed >> 16) % 24) - 12;
      // Rows are addressed by the pixbuf's row stride, which may exceed width * 3. The products
      // are taken in size_t so large images do not overflow int.
      guchar* p = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 3;
      const double wave = 60 * std::sin(x / 37.0) * std::cos(y / 53.0);
      // Red rises by up to 59 from left to right on top of the wave; the clamp keeps each sum
      // inside 0..255.
      p[0] = static_cast<guchar>(std::clamp(128 + static_cast<int>(wave) + noise + x * 60 / width, 0, 255));
      p[1] = static_cast<guchar>(std::clamp(100 + y * 100 / height + noise, 0, 255));
      // Blue takes the wave with the opposite sign, so it moves against red.
      p[2] = static_cast<guchar>(std::clamp(180 - static_cast<int>(wave) + noise, 0, 255));
    }
  }
  GError* error = nullptr;
  // The pixbuf is released before `ok` is checked, so it is freed on both paths.
  const gboolean ok = gdk_pixbuf_save(pixbuf, path, "jpeg", &error, "quality", "90", nullptr);
  g_object_unref(pixbuf);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi turns a non-numeric size into 0.
  if (argc == 5 && std::string(argv[1]) == "--make-jpeg")
    return MakeJpeg(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [--text] | --make-jpeg PATH WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  try {
    zovk::CupsPrinter printer;
    zovk::LazyPictureLoader loader;
    // The picture is loaded before BeginDoc, so the document is begun only once the picture is in
    // hand.
    const auto picture = loader.LoadPicture(argv[1], {});
    printer.SetTitle(argv[1]);
    printer.BeginDoc();
    zovk::Canvas& canvas = printer.GetCanvas();
    if (argc > 2 && std::string(argv[2]) == "--text") {
      // One inch in device units, so the first text starts one inch right of and below the
      // printable area's corner.
      const int x_inch = printer.XDPI();
      const int y_inch = printer.YDPI();
      zovk::CanvasFont font;
      font.name = "DejaVu Sans";
      font.size = 12;
      canvas.SetFont(font);
      canvas.TextOut(x_inch, y_inch, "Plain DejaVu Sans 12 at one inch, one inch: MOQqpj\xc3\x91\xc3\x93");
      // Measured on letters with ascenders and descenders, so a line height covers both.
      const int line = canvas.TextHeight("MOQqpj");
      const struct {
        const char* name;
        int size;
        bool bold, italic, underline, strike;
        std::uint32_t color;
        const char* text;
      } samples[] = {
          {"Arial", 14, true, false, false, false, 0x000000, "Arial 14 bold"},
          {"Courier New", 10, false, true, false, false, 0x0000ff, "Courier New 10 italic blue"},
          {"DejaVu Sans", 18, false, false, true, false, 0xcc0000, "DejaVu Sans 18 underlined red"},
          {"DejaVu Serif", 12, false, false, false, true, 0x008000, "DejaVu Serif 12 struck out green"},
          {"No Such Font", 12, true, true, true, true, 0x000000, "Unknown font, all styles"},
      };
      int y = y_inch + line;
      for (const auto& s : samples) {
        font = zovk::CanvasFont{s.name, s.size, s.bold, s.italic, s.underline, s.strike, s.color};
        canvas.SetFont(font);
        canvas.TextOut(x_inch, y, s.text);
        y += canvas.TextHeight(s.text);
      }
      // Steps back about one line, so the width marker sits on the row of the last sample.
      y -= canvas.TextHeight("x");
      // A box of the measured width under the last line, and the page's printable corners.
      const int w = canvas.TextWidth("Unknown font, all styles");
      canvas.TextOut(x_inch + w, y, "|<- measured width");
      canvas.TextOut(0, 0, "top-left of printable area");
      const std::string br = "bottom-right";
      // The text's measured size is subtracted from the page size, so it ends at the bottom-right
      // corner.
      canvas.TextOut(printer.PageWidth() - canvas.TextWidth(br), printer.PageHeight() - canvas.TextHeight(br),
                     br);
      printer.NewPage();
    }
    // Fitted as image printing fits it: proportions kept, from the top-left corner.
    const double sx = static_cast<double>(printer.PageWidth()) / picture->Width();
    const double sy = static_cast<double>(printer.PageHeight()) / picture->Height();
    // The smaller scale lets both sides fit. For example, a 2400 x 3300 page and a 4800 x 3000
    // picture give sx 0.5 and sy 1.1, so s is 0.5 and the picture is drawn at 2400 x 1500.
    const double s = sx > sy ? sy : sx;
    canvas.StretchDraw(0, 0, static_cast<int>(std::nearbyint(picture->Width() * s)),
                       static_cast<int>(std::nearbyint(picture->Height() * s)), *picture);
    printer.EndDoc();
  } catch (const std::exception& e) {
    // Any std::exception from the printer or loader ends the run with its message and status 1.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
