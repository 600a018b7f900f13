// Text measured and drawn on the real canvas (Cairo's PDF surface with Pango), as valid and invalid
// UTF-8 of any script and length.
// Input: byte 0 picks the font and its style, byte 1 the size in points (1 to 64), byte 2 the
// resolution (300 x 300 or 1200 x 600 dpi), byte 3 how often the text repeats (1 to 8) and the
// part size of the cut checks (1 to 64 bytes); the rest is the text.
// Checks: a long text is cut into parts that cover it, each past the previous one, at most the
// part size unless one character is longer, ending between characters and, in valid UTF-8, at a
// cursor position of the whole text unless a cluster is longer than a part; widths and heights
// are never negative; drawing never fails.

#include <cairo-pdf.h>
#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/c_resource.h"
#include "platform/canvas/cairo_canvas.h"
#include "platform/canvas/text_parts.h"

using namespace zovk;

namespace {

cairo_status_t Discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// A PDF document as the program draws into; a page ends after every input, and the document is
// begun anew now and then so the pages it keeps stay few.
struct Document {
  Document(int xdpi, int ydpi)
      : surface(cairo_pdf_surface_create_for_stream(Discard, nullptr, 612, 792)),
        cr((cairo_surface_set_device_scale(surface.get(), 72.0 / xdpi, 72.0 / ydpi),
            cairo_create(surface.get()))),
        canvas(std::make_unique<CairoCanvas>(cr.get(), xdpi, ydpi)) {}
  CResource<cairo_surface_t, cairo_surface_destroy> surface;
  CResource<cairo_t, cairo_destroy> cr;
  std::unique_ptr<CairoCanvas> canvas;
};

bool IsCharBoundary(std::string_view text, std::size_t pos) {
  return pos == 0 || pos == text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0u) != 0x80u;
}

void CheckParts(std::string_view text, std::size_t max_bytes) {
  // Cursor positions of the whole text, by byte offset, when it is valid UTF-8 without NUL.
  std::vector<bool> cursor;
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    const auto chars = static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
    std::vector<PangoLogAttr> attrs(chars + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(),
                        attrs.data(), static_cast<int>(attrs.size()));
    cursor.assign(text.size() + 1, false);
    std::size_t i = 0;
    for (const char* p = text.data();; p = g_utf8_next_char(p), ++i) {
      const auto at = static_cast<std::size_t>(p - text.data());
      cursor[at] = attrs[i].is_cursor_position;
      if (at >= text.size()) break;
    }
  }
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = NextPartEnd(text, start, max_bytes);
    FUZZ_CHECK(end > start && end <= text.size());
    if (end - start > max_bytes) {
      // One character (or stray byte) longer than a part, taken alone.
      FUZZ_CHECK(end - start <= 4);
      FUZZ_CHECK(g_utf8_validate(text.data() + start, static_cast<gssize>(end - start), nullptr));
    }
    if (end < text.size()) {
      FUZZ_CHECK(text.size() - start > max_bytes);
      if (!cursor.empty()) {
        FUZZ_CHECK(IsCharBoundary(text, end));
        bool any = false;
        for (std::size_t p = start + 1; p <= start + max_bytes && p < text.size(); ++p)
          any = any || cursor[p];
        FUZZ_CHECK(cursor[end] || !any);
      }
    }
    start = end;
  }
}

}  // namespace

// Fontconfig keeps every font it matched for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static std::unique_ptr<Document> documents[2];
  static int inputs = 0;
  if (inputs++ % 1000 == 0) {
    documents[0] = std::make_unique<Document>(300, 300);
    documents[1] = std::make_unique<Document>(1200, 600);
  }
  static const char* const kFonts[] = {"DejaVu Sans", "Droid Sans Fallback", "Nimbus Mono PS",
                                       "No Such Font"};
  Document& doc = *documents[data[2] & 1];
  CanvasFont font;
  font.name = kFonts[data[0] & 3];
  font.bold = (data[0] & 4) != 0;
  font.italic = (data[0] & 8) != 0;
  font.underline = (data[0] & 16) != 0;
  font.size = 1 + data[1] % 64;
  const int repeats = 1 + (data[3] & 7);
  const std::size_t part_bytes = 1 + (data[3] >> 3) % 64;
  const std::string_view piece = fuzz::AsText(data + 4, size - 4);
  std::string text;
  for (int i = 0; i < repeats; ++i) text += piece;

  CheckParts(text, part_bytes);
  Canvas& canvas = *doc.canvas;
  canvas.SetFont(font);
  FUZZ_CHECK(canvas.TextWidth(text) >= 0);
  FUZZ_CHECK(canvas.TextWidth(piece) >= 0);
  FUZZ_CHECK(canvas.TextHeight(text) >= 0);
  try {
    canvas.TextOut(10, 10, text);
  } catch (const PrinterError& e) {
    FUZZ_FAIL(e.what());
  }
  cairo_show_page(doc.cr.get());
  return 0;
}
