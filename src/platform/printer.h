#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zovk {

class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Orientation { kPortrait, kLandscape };

// The canvas font. `color` is 0xRRGGBB.
struct CanvasFont {
  std::string name = "Sans";
  int size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  std::uint32_t color = 0x000000;
};

// A decoded image, ready to be drawn on a canvas.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int Width() const = 0;   // pixels
  virtual int Height() const = 0;  // pixels
};

// Loads images by their content (the extension only picks the reader when the content does not).
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Raises PrinterError with the reader's message when the file cannot be read or decoded, or
  // when the image is too large to print (decoded size past 1 GiB, a side past 32767 pixels).
  // `bytes`: the file's content when the caller holds it in memory for longer than the picture
  // and every document it is drawn into (a JPEG embedded as it is then points at them rather
  // than at a copy); empty: the file is read from `path`.
  virtual std::unique_ptr<Picture> LoadPicture(const std::string& path, std::string_view bytes) = 0;
};

// Drawing surface of one document, in device units of the printer's resolution with (0,0) at the
// top-left corner of the printable area. Lives from BeginDoc to EndDoc or Abort.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetFont(const CanvasFont& font) = 0;
  virtual const CanvasFont& Font() const = 0;
  // Width and height of `text` (UTF-8) in the current font; the height is the line height.
  virtual int TextWidth(std::string_view text) = 0;
  virtual int TextHeight(std::string_view text) = 0;
  // Draws `text` with its top-left corner at (x, y).
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  // Stretches `picture` into the rectangle from (left, top) to (right, bottom).
  virtual void StretchDraw(int left, int top, int right, int bottom, const Picture& picture) = 0;
};

// The global printer object: the installed printers and the one selected for printing.
// Index -1 selects the system's default printer, which is always the first entry of Printers().
// Selection, copies and the other settings stay until changed, across all jobs of a run.
class Printer {
 public:
  virtual ~Printer() = default;

  // Installed printer names, the default printer first. Raises PrinterError when CUPS fails.
  virtual const std::vector<std::string>& Printers() = 0;

  virtual int PrinterIndex() = 0;
  // -1 selects the default printer (nothing when no printer is installed); raises
  // PrinterError for an index outside the list.
  virtual void SetPrinterIndex(int index) = 0;
  // Name of the selected printer; empty when none is installed.
  virtual std::string PrinterName() = 0;

  virtual int Copies() = 0;
  // A count below 1 is taken as 1 for documents; Copies() returns what was set.
  virtual void SetCopies(int copies) = 0;

  // Resolution of the selected printer in dots per inch.
  virtual int XDPI() = 0;
  virtual int YDPI() = 0;

  // --- document settings; they stay for the following documents of the run
  // The selected printer's paper names (display texts) in the order of its PageSize choices
  // (the order "lpoptions -l" lists them); empty for a printer without papers (a raw queue).
  virtual std::vector<std::string> PaperNames() = 0;
  // Selects one of PaperNames() (or a PageSize choice keyword); raises PrinterError for any
  // other name.
  virtual void SetPaperName(const std::string& name) = 0;
  // The output bin (tray) for the next documents, sent as the InputSlot choice.
  virtual void SetBinName(const std::string& name) = 0;
  virtual Orientation GetOrientation() = 0;
  virtual void SetOrientation(Orientation orientation) = 0;
  // The document (job) title.
  virtual void SetTitle(const std::string& title) = 0;

  // --- documents
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  // Hands the finished document to the spooler; raises PrinterError when that fails. The
  // document is over either way: nothing drawn into it is held afterwards.
  virtual void EndDoc() = 0;
  // Discards the document in progress; nothing reaches the spooler.
  virtual void Abort() = 0;
  // True between BeginDoc and EndDoc/Abort.
  virtual bool Printing() = 0;
  // Printable page size in device units, for the selected paper and orientation.
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  // The canvas of the document in progress; raises PrinterError when no document is.
  virtual Canvas& GetCanvas() = 0;
};

}  // namespace zovk
