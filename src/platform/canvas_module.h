#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace zovk {

// Where a document's pages are laid out: the sheet in points as it lies for the orientation,
// the top-left corner of its printable area, and the resolution whose dots are the canvas's
// device units.
struct PageGeometry {
  double sheet_width_pt = 0;
  double sheet_height_pt = 0;
  double left_pt = 0;
  double top_pt = 0;
  double printable_width_pt = 0;
  double printable_height_pt = 0;
  int xdpi = 300;
  int ydpi = 300;

  // Printable size in device units.
  int PageWidth() const;
  int PageHeight() const;
};

// Pages of one PDF when a document is drawn as several: Cairo keeps a few dozen bytes of every
// page of a PDF until it ends, so a document of millions of pages goes out as PDFs of this many.
inline constexpr int kPagesPerPdf = 1 << 16;

// One document being drawn into a file; each page is written out as it ends. A document of more
// pages than its PDFs may hold is written as PDFs one after the other in the file, each
// complete; the canvas stays the same object from one to the next.
class CanvasDocument {
 public:
  virtual ~CanvasDocument() = default;
  virtual Canvas& GetCanvas() = 0;
  virtual void NewPage() = 0;
  // Ends the last page and completes the file; gives the offset at which each of its PDFs ends.
  // Raises PrinterError when drawing or writing failed.
  virtual std::vector<off_t> Finish() = 0;
};

// What the module "zovk4-canvas.so" provides: everything that needs Cairo, Pango or gdk-pixbuf.
class CanvasModule {
 public:
  virtual ~CanvasModule() = default;
  // Draws into the open file `fd` (borrowed, written from its current offset), in PDFs of at
  // most `pages_per_pdf` pages.
  virtual std::unique_ptr<CanvasDocument> CreateDocument(const PageGeometry& page, const std::string& title,
                                                         int fd, int pages_per_pdf) = 0;
  virtual std::unique_ptr<Picture> LoadPicture(const std::string& path, std::string_view bytes) = 0;
};

// The module, loaded on first use and kept for the run; raises PrinterError when it cannot be
// loaded. A run that draws nothing never loads it.
CanvasModule& LoadedCanvasModule();

// Name of the module's entry: `CanvasModule* zovk_canvas_module()`, one object for the process.
inline constexpr char kCanvasModuleSymbol[] = "zovk_canvas_module";

}  // namespace zovk
