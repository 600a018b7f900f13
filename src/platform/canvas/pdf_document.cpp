#include "platform/canvas/pdf_document.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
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
    self->written_ += n;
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

PdfDocument::PdfDocument(const PageGeometry& page, const std::string& title, int fd, int pages_per_pdf)
    : page_(page), title_(title), fd_(fd), pages_per_pdf_(std::max(pages_per_pdf, 1)) {
  if (page.xdpi <= 0 || page.ydpi <= 0 || page.sheet_width_pt <= 0 || page.sheet_height_pt <= 0) {
    throw PrinterError("Unable to begin a document: the printer reports no usable paper size or resolution");
  }
  BeginPdf();
}

void PdfDocument::BeginPdf() {
  CairoSurfacePtr surface(
      cairo_pdf_surface_create_for_stream(Write, this, page_.sheet_width_pt, page_.sheet_height_pt));
  Check(cairo_surface_status(surface.get()), "begin a document");
  const GCharPtr valid_title(g_utf8_make_valid(title_.data(), static_cast<gssize>(title_.size())));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, valid_title.get());
  // Device units with (0,0) at the printable area's corner, by the surface, not by the matrix.
  cairo_surface_set_device_scale(surface.get(), 72.0 / page_.xdpi, 72.0 / page_.ydpi);
  cairo_surface_set_device_offset(surface.get(), page_.left_pt, page_.top_pt);
  CairoPtr cr(cairo_create(surface.get()));
  Check(cairo_status(cr.get()), "begin a document");
  if (canvas_) {
    canvas_->Rebind(cr.get());
  } else {
    canvas_ = std::make_unique<CairoCanvas>(cr.get(), page_.xdpi, page_.ydpi);
  }
  surface_ = std::move(surface);
  cr_ = std::move(cr);
  pages_ = 0;
}

cairo_status_t PdfDocument::EndPdf() {
  // Finished while the canvas still holds the pictures drawn: Cairo reads them as they are.
  cairo_surface_finish(surface_.get());
  const cairo_status_t status = cairo_surface_status(surface_.get());
  canvas_->ReleasePictures();
  if (status == CAIRO_STATUS_SUCCESS) ends_.push_back(written_);
  return status;
}

PdfDocument::~PdfDocument() {
  // A document dropped unfinished is not completed: what Cairo still has to write goes nowhere.
  discard_ = true;
  if (surface_) cairo_surface_finish(surface_.get());
}

void PdfDocument::NewPage() {
  if (!canvas_) throw PrinterError("The document was already finished");
  cairo_show_page(cr_.get());
  Check(cairo_status(cr_.get()), "begin a new page");
  if (++pages_ < pages_per_pdf_) return;
  // Should the next PDF not begin, the canvas stays on the finished one, where drawing raises.
  Check(EndPdf(), "finish the document");
  BeginPdf();
}

std::vector<off_t> PdfDocument::Finish() {
  if (!canvas_) throw PrinterError("The document was already finished");
  // A page begun after the last PDF was full and never drawn on is not a page, as in one PDF
  // Cairo drops it: the PDF it began is left out.
  const bool blank_tail = !ends_.empty() && pages_ == 0 && !canvas_->Drawn();
  const cairo_status_t status = blank_tail ? CAIRO_STATUS_SUCCESS : EndPdf();
  discard_ = blank_tail;
  canvas_.reset();
  cr_.reset();
  surface_.reset();
  Check(status, "finish the document");
  return ends_;
}

}  // namespace zovk
