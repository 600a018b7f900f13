#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/canvas/cairo_canvas.h"
#include "platform/canvas_module.h"

namespace zovk {

// A PDF drawn in memory through Cairo; each page is a sheet of the given geometry.
class PdfDocument : public CanvasDocument {
 public:
  PdfDocument(const PageGeometry& page, const std::string& title);
  ~PdfDocument() override;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  Canvas& GetCanvas() override { return *canvas_; }
  void NewPage() override;
  std::string Finish() override;

 private:
  void Release();

  std::string bytes_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<CairoCanvas> canvas_;
};

}  // namespace zovk
