#include "platform/canvas/cairo_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/c_resource.h"
#include "platform/canvas/pixbuf_picture.h"
#include "platform/canvas/text_parts.h"

namespace zovk {
namespace {

using FontOptionsPtr = CResource<cairo_font_options_t, cairo_font_options_destroy>;
using FontDescriptionPtr = CResource<PangoFontDescription, pango_font_description_free>;
using AttrListPtr = CResource<PangoAttrList, pango_attr_list_unref>;

// Pango keeps widths in 32-bit units of 1/1024 pixel, and a layout past about two million pixels
// reports 0: a longer text is measured in parts of at most this many bytes, whose widths add up.
constexpr std::size_t kMeasuredPartBytes = 1024;

// Cairo refuses text holding a noncharacter (U+FDD0 to U+FDEF, U+xFFFE, U+xFFFF) when it draws
// it, and its error then ends the whole document; they become U+FFFD like invalid bytes.
bool IsNoncharacter(gunichar c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// `valid` (valid UTF-8) with every noncharacter replaced by U+FFFD.
std::string WithoutNoncharacters(const char* valid) {
  std::string out;
  for (const char* p = valid; *p != '\0'; p = g_utf8_next_char(p)) {
    const char* next = g_utf8_next_char(p);
    if (IsNoncharacter(g_utf8_get_char(p))) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(p, static_cast<std::size_t>(next - p));
    }
  }
  return out;
}

}  // namespace

CairoCanvas::CairoCanvas(cairo_t* cr, int xdpi, int ydpi)
    : cr_(cr), x_stretch_(static_cast<double>(xdpi) / static_cast<double>(ydpi)) {
  context_.reset(pango_cairo_create_context(cr_));
  pango_cairo_context_set_resolution(context_.get(), ydpi);
  // Hinted metrics would round every glyph to whole units of a different size than drawn.
  const FontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context_.get(), options.get());
  layout_.reset(pango_layout_new(context_.get()));
  SetFont(font_);
}

CairoCanvas::~CairoCanvas() = default;

void CairoCanvas::SetFont(const CanvasFont& font) {
  font_ = font;
  // The name is a family, never parsed for style words or a size ("Code 128").
  const FontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font.name.c_str());
  pango_font_description_set_size(description.get(), std::max(font.size, 1) * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout_.get(), description.get());
  const AttrListPtr attributes(pango_attr_list_new());
  if (font.underline)
    pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.strike_out) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout_.get(), attributes.get());
  text_.clear();
  pango_layout_set_text(layout_.get(), "", 0);
}

void CairoCanvas::SetText(std::string_view text) {
  // A text measured last is often drawn next: the layout keeps its shaping.
  if (text == text_) return;
  text_.assign(text);
  // Pango takes valid UTF-8 only; a stray byte becomes U+FFFD instead of a warning and no text.
  const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  pango_layout_set_text(layout_.get(), WithoutNoncharacters(valid.get()).c_str(), -1);
}

int CairoCanvas::TextWidth(std::string_view text) {
  if (text.size() <= kMeasuredPartBytes) return LayoutWidth(text);
  std::int64_t total = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = NextPartEnd(text, start, kMeasuredPartBytes);
    total += LayoutWidth(text.substr(start, end - start));
    start = end;
  }
  return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
}

int CairoCanvas::LayoutWidth(std::string_view text) {
  SetText(text);
  int width = 0;
  pango_layout_get_pixel_size(layout_.get(), &width, nullptr);
  return static_cast<int>(std::lround(width * x_stretch_));
}

int CairoCanvas::TextHeight(std::string_view text) {
  SetText(text);
  int height = 0;
  pango_layout_get_pixel_size(layout_.get(), nullptr, &height);
  return height;
}

void CairoCanvas::TextOut(int x, int y, std::string_view text) {
  drawn_ = true;
  SetText(text);
  cairo_save(cr_);
  cairo_set_source_rgb(cr_, ((font_.color >> 16) & 0xff) / 255.0, ((font_.color >> 8) & 0xff) / 255.0,
                       (font_.color & 0xff) / 255.0);
  if (x_stretch_ != 1.0) {
    cairo_translate(cr_, x, y);
    cairo_scale(cr_, x_stretch_, 1.0);
    cairo_move_to(cr_, 0, 0);
  } else {
    cairo_move_to(cr_, x, y);
  }
  pango_cairo_show_layout(cr_, layout_.get());
  cairo_restore(cr_);
  CheckStatus("draw text");
}

void CairoCanvas::StretchDraw(int left, int top, int right, int bottom, const Picture& picture) {
  const auto* pixbuf_picture = dynamic_cast<const PixbufPicture*>(&picture);
  if (pixbuf_picture == nullptr) throw PrinterError("The picture was not read by the drawing module");
  drawn_ = true;
  const int width = picture.Width();
  const int height = picture.Height();
  // An empty rectangle shows nothing (and would make the transformation singular).
  if (left == right || top == bottom || width <= 0 || height <= 0) return;
  const std::vector<CairoSurfacePtr>& bands = pixbuf_picture->Bands();
  if (bands.size() == 1) {
    DrawSurface(bands.front().get(), left, top, right, bottom);
  } else {
    // Each band over its own part, cut at whole device units so that neighbours meet without a
    // gap or an overlap where the page is rendered at the printer's resolution.
    int row = 0;
    int band_top = top;
    for (const CairoSurfacePtr& band : bands) {
      row += cairo_image_surface_get_height(band.get());
      const int band_bottom =
          top + static_cast<int>(std::lround(static_cast<double>(bottom - top) * row / height));
      if (band_bottom != band_top) DrawSurface(band.get(), left, band_top, right, band_bottom);
      band_top = band_bottom;
    }
  }
  CheckStatus("draw a picture");
  if (pictures_.empty() || pictures_.back().get() != bands.back().get()) {
    for (const CairoSurfacePtr& band : bands) pictures_.emplace_back(cairo_surface_reference(band.get()));
  }
}

void CairoCanvas::DrawSurface(cairo_surface_t* surface, int left, int top, int right, int bottom) {
  // Scaled by the surface's own pixels: a JPEG's one pixel stands for the whole file.
  const int surface_width = cairo_image_surface_get_width(surface);
  const int surface_height = cairo_image_surface_get_height(surface);
  cairo_save(cr_);
  cairo_translate(cr_, left, top);
  cairo_scale(cr_, static_cast<double>(right - left) / surface_width,
              static_cast<double>(bottom - top) / surface_height);
  cairo_set_source_surface(cr_, surface, 0, 0);
  // No padding: a padded pattern makes Cairo copy the pixels and drop an embedded JPEG.
  cairo_rectangle(cr_, 0, 0, surface_width, surface_height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CairoCanvas::CheckStatus(const char* what) const {
  const cairo_status_t status = cairo_status(cr_);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PrinterError(std::string("Unable to ") + what + ": " + cairo_status_to_string(status));
  }
}

}  // namespace zovk
