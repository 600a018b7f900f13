// The drawing module that the printer object and the picture loader load on first use.
#include "platform/canvas_module.h"

#include "platform/canvas/pdf_document.h"
#include "platform/canvas/pixbuf_picture.h"

namespace {

// Makes PDF documents and loads pictures through the pixbuf loader; it holds no state.
class CairoCanvasModule : public zovk::CanvasModule {
 public:
  std::unique_ptr<zovk::CanvasDocument> CreateDocument(const zovk::PageGeometry& page,
                                                       const std::string& title, int fd,
                                                       int pages_per_pdf) override {
    return std::make_unique<zovk::PdfDocument>(page, title, fd, pages_per_pdf);
  }
  std::unique_ptr<zovk::Picture> LoadPicture(const std::string& path, std::string_view bytes) override {
    return zovk::LoadPixbufPicture(path, bytes);
  }
};

}  // namespace

// C linkage and default visibility let a loader find it by its plain name. Each call returns the
// same static instance, built on the first call.
extern "C" __attribute__((visibility("default"))) zovk::CanvasModule* zovk_canvas_module() {
  static CairoCanvasModule module;
  return &module;
}
