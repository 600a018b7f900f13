#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printing/file_name_options.h"
#include "printing/image_options.h"
#include "printing/job_printer.h"
#include "printing/print_command.h"

namespace zovk {

void JobPrinter::PrintImageFile(const std::string& path, std::string_view bytes, int copies) {
  // CUPS would refuse the count only after the page was drawn.
  if (const std::optional<std::string> refusal = TooManyCopiesMessage(copies)) {
    ShowError(*refusal);
    return;
  }
  const std::unique_ptr<Picture> picture = pictures_.LoadPicture(path, bytes);
  const int width = picture->Width();
  const int height = picture->Height();
  const std::string name(FileNamePart(path));
  // Nothing to scale: refused before the printer is touched.
  if (width <= 0 || height <= 0) {
    throw PrinterError("The image \"" + name + "\" has no pixels (" + std::to_string(width) + "x" +
                       std::to_string(height) + ")");
  }
  const ImageOptions options = ParseImageOptions(name, printer_.XDPI(), printer_.YDPI());

  printer_.SetTitle(name);
  printer_.SetCopies(copies);
  if (!JobTrayName.empty()) printer_.SetBinName(JobTrayName);
  SetPaperSizeByName();
  if (options.orientation == 'L') printer_.SetOrientation(Orientation::kLandscape);
  if (options.orientation == 'P') printer_.SetOrientation(Orientation::kPortrait);

  printer_.BeginDoc();
  try {
    Canvas& canvas = printer_.GetCanvas();
    if (options.right > 0 && options.bottom > 0) {
      canvas.StretchDraw(options.left, options.top, options.right, options.bottom, *picture);
    } else {
      const DeviceRect r = FitToPage(printer_.PageWidth(), printer_.PageHeight(), width, height);
      canvas.StretchDraw(r.left, r.top, r.right, r.bottom, *picture);
    }
  } catch (...) {
    // The begun document still goes out; the drawing error is the one the caller hears of.
    try {
      printer_.EndDoc();
    } catch (...) {
    }
    throw;
  }
  printer_.EndDoc();
}

}  // namespace zovk
