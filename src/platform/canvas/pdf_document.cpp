#include "platform/canvas/pdf_document.h"

#include <cairo-pdf.h>
#include <glib.h>

#include <new>

namespace zovk {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw PrinterError(std::string("Unable to ") + what + ": " + cairo_status_to_string(status));
  }
}

}  // namespace

PdfDocument::PdfDocument(const PageGeometry& page, const std::string& title) {
  if (page.xdpi <= 0 || page.ydpi <= 0 || page.sheet_width_pt <= 0 || page.sheet_height_pt <= 0) {
    throw PrinterError("Unable to begin a document: the printer reports no usable paper size or resolution");
  }
  surface_ = cairo_pdf_surface_create_for_stream(Append, &bytes_, page.sheet_width_pt, page.sheet_height_pt);
  try {
    Check(cairo_surface_status(surface_), "begin a document");
    gchar* valid_title = g_utf8_make_valid(title.data(), static_cast<gssize>(title.size()));
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, valid_title);
    g_free(valid_title);
    // Device units with (0,0) at the printable area's corner, by the surface, not by the matrix.
    cairo_surface_set_device_scale(surface_, 72.0 / page.xdpi, 72.0 / page.ydpi);
    cairo_surface_set_device_offset(surface_, page.left_pt, page.top_pt);
    cr_ = cairo_create(surface_);
    Check(cairo_status(cr_), "begin a document");
    canvas_ = std::make_unique<CairoCanvas>(cr_, page.xdpi, page.ydpi);
  } catch (...) {
    Release();
    throw;
  }
}

PdfDocument::~PdfDocument() { Release(); }

void PdfDocument::Release() {
  canvas_.reset();
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
  cr_ = nullptr;
  surface_ = nullptr;
}

void PdfDocument::NewPage() {
  cairo_show_page(cr_);
  Check(cairo_status(cr_), "begin a new page");
}

std::string PdfDocument::Finish() {
  if (!surface_) throw PrinterError("The document was already finished");
  canvas_.reset();
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  Check(status, "finish the document");
  return std::move(bytes_);
}

}  // namespace zovk
