#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/cairo_resource.h"
#include "platform/glib_resource.h"
#include "platform/printer.h"

namespace zovk {

// A canvas on a Cairo context whose user space is the printer's device units (set by the
// surface's device scale and offset, so the transformation matrix stays the identity and Pango
// measures in the space it draws in). Text is laid out by Pango at the printer's resolution with
// unhinted metrics, so widths measured here are the widths drawn.
class CairoCanvas : public Canvas {
 public:
  CairoCanvas(cairo_t* cr, int xdpi, int ydpi);  // `cr` is borrowed
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  void SetFont(const CanvasFont& font) override;
  const CanvasFont& Font() const override { return font_; }
  int TextWidth(std::string_view text) override;
  int TextHeight(std::string_view text) override;
  void TextOut(int x, int y, std::string_view text) override;
  void StretchDraw(int left, int top, int right, int bottom, const Picture& picture) override;

  // Draws on `cr` from now on (a surface of the same kind and geometry), font and measures kept.
  void Rebind(cairo_t* cr) {
    cr_ = cr;
    drawn_ = false;
  }
  // Whether text or a picture was drawn since the canvas was made or last rebound.
  bool Drawn() const { return drawn_; }
  // Lets go of the pictures drawn so far, once the surface they were drawn on was finished.
  void ReleasePictures() { pictures_.clear(); }

 private:
  void SetText(std::string_view text);
  int LayoutWidth(std::string_view text);  // measured in one layout
  void DrawSurface(cairo_surface_t* surface, int left, int top, int right, int bottom);
  void CheckStatus(const char* what) const;

  cairo_t* cr_;
  bool drawn_ = false;
  // Pango lays out at the vertical resolution; text is widened by this factor when the
  // horizontal one differs (1200 x 600 dpi).
  double x_stretch_;
  GObjectPtr<PangoContext> context_;
  GObjectPtr<PangoLayout> layout_;
  std::string text_;  // the text the layout holds, as it was given
  CanvasFont font_;
  // Pictures drawn, held until the document is written: one released earlier would be copied.
  std::vector<CairoSurfacePtr> pictures_;
};

}  // namespace zovk
