#include "platform/canvas/pdf_document.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/glib_resource.h"

namespace zovk {

cairo_status_t PdfDocument::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfDocument*>(closure);
  if (self->discard_) return CAIRO_STATUS_WRITE_ERROR;
  while (length > 0) {
    const ssize_t n = ::write(self->fd_, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (self->write_error_ == 0) self->write_error_ = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

void PdfDocument::Check(cairo_status_t status, const char* what) const {
  if (status == CAIRO_STATUS_SUCCESS) return;
  std::string why = cairo_status_to_string(status);
  if (status == CAIRO_STATUS_WRITE_ERROR && write_error_ != 0)
    why += std::string(" (") + std::strerror(write_error_) + ")";
  throw PrinterError(std::string("Unable to ") + what + ": " + why);
}

PdfDocument::PdfDocument(const PageGeometry& page, const std::string& title, int fd) : fd_(fd) {
  if (page.xdpi <= 0 || page.ydpi <= 0 || page.sheet_width_pt <= 0 || page.sheet_height_pt <= 0) {
    throw PrinterError("Unable to begin a document: the printer reports no usable paper size or resolution");
  }
  surface_.reset(cairo_pdf_surface_create_for_stream(Write, this, page.sheet_width_pt, page.sheet_height_pt));
  Check(cairo_surface_status(surface_.get()), "begin a document");
  const GCharPtr valid_title(g_utf8_make_valid(title.data(), static_cast<gssize>(title.size())));
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, valid_title.get());
  // Device units with (0,0) at the printable area's corner, by the surface, not by the matrix.
  cairo_surface_set_device_scale(surface_.get(), 72.0 / page.xdpi, 72.0 / page.ydpi);
  cairo_surface_set_device_offset(surface_.get(), page.left_pt, page.top_pt);
  cr_.reset(cairo_create(surface_.get()));
  Check(cairo_status(cr_.get()), "begin a document");
  canvas_ = std::make_unique<CairoCanvas>(cr_.get(), page.xdpi, page.ydpi);
}

PdfDocument::~PdfDocument() {
  // A document dropped unfinished is not completed: what Cairo still has to write goes nowhere.
  discard_ = true;
  if (surface_) cairo_surface_finish(surface_.get());
}

void PdfDocument::NewPage() {
  cairo_show_page(cr_.get());
  Check(cairo_status(cr_.get()), "begin a new page");
}

void PdfDocument::Finish() {
  if (!surface_) throw PrinterError("The document was already finished");
  // Finished while the canvas still holds the pictures drawn: Cairo reads them as they are.
  cairo_surface_finish(surface_.get());
  const cairo_status_t status = cairo_surface_status(surface_.get());
  canvas_.reset();
  cr_.reset();
  surface_.reset();
  Check(status, "finish the document");
}

}  // namespace zovk
