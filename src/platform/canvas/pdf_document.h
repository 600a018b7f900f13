#pragma once

#include <cairo.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/cairo_canvas.h"
#include "platform/canvas/cairo_resource.h"
#include "platform/canvas_module.h"

namespace zovk {

// A document drawn through Cairo into an open file, which Cairo writes page by page; each page is
// a sheet of the given geometry. Every `pages_per_pdf` pages the PDF in progress is completed and
// the next begins behind it in the file.
class PdfDocument : public CanvasDocument {
 public:
  // `fd` is borrowed.
  PdfDocument(const PageGeometry& page, const std::string& title, int fd, int pages_per_pdf = kPagesPerPdf);
  ~PdfDocument() override;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  Canvas& GetCanvas() override { return *canvas_; }
  void NewPage() override;
  std::vector<off_t> Finish() override;

 private:
  PageGeometry page_;
  std::string title_;
  int fd_;
  int pages_per_pdf_;
  int pages_ = 0;  // pages ended in the PDF in progress
  off_t written_ = 0;
  std::vector<off_t> ends_;  // where each completed PDF ends
  int write_error_ = 0;      // errno of the first failed write
  bool discard_ = false;
  CairoSurfacePtr surface_;
  CairoPtr cr_;
  std::unique_ptr<CairoCanvas> canvas_;

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
  void BeginPdf();
  cairo_status_t EndPdf();  // ends the PDF in progress; its end is kept when it succeeded
  void Check(cairo_status_t status, const char* what) const;
};

}  // namespace zovk
