/*
 * Prints a text job for JobPrinter. The file's first line is a "|"-separated settings line, and
 * each later line is wrapped to the width between the margins and drawn one piece per line, page
 * by page. Copies, title, tray, paper and orientation are set before BeginDoc; font, margins and
 * alignment are read after it. Any exception aborts the printout if it had started and shows one
 * error that names the printer.
 */
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app_texts.h"
#include "platform/strict_split.h"
#include "platform/temp_files.h"
#include "printing/device_units.h"
#include "printing/file_name_options.h"
#include "printing/job_printer.h"
#include "printing/print_command.h"
#include "printing/text_job_settings.h"
#include "printing/text_layout.h"
#include "printing/width_cache.h"

namespace zovk {
namespace {

int ToCanvasUnits(std::int64_t value) {
  // Canvas coordinates are int; a position outside the 32-bit range ends the job rather than
  // wrapping around.
  if (value < INT32_MIN || value > INT32_MAX) throw PrinterError("The text lies outside the page");
  return static_cast<int>(value);
}

}  // namespace

void JobPrinter::PrintTextFile(const std::string& path, int copies) {
  // CUPS would refuse the count only after the pages were drawn.
  if (const std::optional<std::string> refusal = TooManyCopiesMessage(copies)) {
    ShowError(*refusal);
    return;
  }
  try {
    printer_.SetCopies(copies);
    printer_.SetTitle(std::string(FileNamePart(path)));
    if (!JobTrayName.empty()) printer_.SetBinName(JobTrayName);
    SetPaperSizeByName();
    // The file stays one text; its lines are cut out one at a time.
    const std::string text = ReadWholeFile(path);
    size_t pos = 0;
    std::string_view line;
    // A file without even a settings line fails like a missing field 0.
    if (!NextLine(text, pos, line)) throw std::out_of_range(ListIndexError(0));
    const std::vector<std::string> fields = StrictSplit(line, '|');
    // Only field 0 is read before BeginDoc; a bad later field fails inside the started document,
    // which the handler then aborts.
    printer_.SetOrientation(TextJobOrientation(fields));
    printer_.BeginDoc();

    const TextJobSettings settings = ParseTextJobSettings(fields);
    WidthCache canvas(printer_.GetCanvas());
    canvas.SetFont(settings.font);
    const std::int64_t left = InchesToDeviceUnits(settings.left, printer_.XDPI());
    const std::int64_t top = InchesToDeviceUnits(settings.top, printer_.YDPI());
    const std::int64_t right = InchesToDeviceUnits(settings.right, printer_.XDPI());
    const std::int64_t bottom = InchesToDeviceUnits(settings.bottom, printer_.YDPI());
    // Example: at 600 dpi, a 4800-wide page with 0.5 inch margins on each side loses 300 + 300, so
    // lines wrap at 4200.
    const std::int64_t width = printer_.PageWidth() - (left + right);
    const std::int64_t height = printer_.PageHeight() - (top + bottom);
    // Every line gets this one height, measured on a sample of tall and descending letters.
    const std::int64_t line_height = canvas.TextHeight("MOQqpj\xC3\x91\xC3\x93");
    const bool justify = settings.alignment == TextAlignment::kJustified;
    // Only centre and right alignment measure the piece; other alignments pass a width of 0.
    const bool measure =
        settings.alignment == TextAlignment::kCenter || settings.alignment == TextAlignment::kRight;

    // Each wrapped piece takes the next place from top down to top + height; place.new_page asks
    // for a new page before drawing.
    LinePlacer placer(top, line_height, top + height);
    while (NextLine(text, pos, line)) {
      for (const std::string& piece : WrapWords(SplitWords(line), width, justify, canvas)) {
        const LinePlacer::Place place = placer.Next();
        if (place.new_page) printer_.NewPage();
        const std::string_view shown = TrimControls(piece);
        // An empty piece has already used its place, so blank lines keep their space on the page.
        if (shown.empty()) continue;
        const std::int64_t shown_width = measure ? canvas.TextWidth(shown) : 0;
        const VisibleText part =
            VisiblePart(shown, AlignedX(settings.alignment, left, width, shown_width), shown_width,
                        settings.alignment == TextAlignment::kRight, printer_.PageWidth(), canvas);
        // Both coordinates are checked to fit int before drawing.
        canvas.TextOut(ToCanvasUnits(part.x), ToCanvasUnits(place.y), part.text);
      }
    }
    printer_.EndDoc();
  } catch (const std::exception& e) {
    // Nothing of a failed document reaches the printer.
    if (printer_.Printing()) printer_.Abort();
    // As with a refused paper, the error names the printer and Close ends the job.
    ShowError("Printer Name: \"" + printer_.PrinterName() + "\" - Error: " + e.what());
    Close();
  }
}

}  // namespace zovk
