#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/canvas/cairo_canvas.h"
#include "platform/canvas/cairo_resource.h"
#include "platform/canvas_module.h"

namespace zovk {

// A PDF drawn through Cairo into an open file, which Cairo writes page by page; each page is a
// sheet of the given geometry.
class PdfDocument : public CanvasDocument {
 public:
  PdfDocument(const PageGeometry& page, const std::string& title, int fd);  // `fd` is borrowed
  ~PdfDocument() override;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  Canvas& GetCanvas() override { return *canvas_; }
  void NewPage() override;
  void Finish() override;

 private:
  int fd_;
  int write_error_ = 0;  // errno of the first failed write
  bool discard_ = false;
  CairoSurfacePtr surface_;
  CairoPtr cr_;
  std::unique_ptr<CairoCanvas> canvas_;

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  void Check(cairo_status_t status, const char* what) const;
};

}  // namespace zovk
