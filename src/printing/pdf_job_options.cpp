/*
 * Turns a ".wpdf" job's header and its paper and tray names into lpr "-o" options, and splits such
 * a file into header and PDF bytes. Custom sizes given as PW=/PH=/PX=/PY= inches become a points
 * rectangle through ParseCustomPaperSize. Every other text from the page is escaped with
 * LprOptionValue before it joins an option.
 */
#include "printing/pdf_job_options.h"

#include "platform/int_text.h"
#include "platform/strict_split.h"
#include "printing/device_units.h"
#include "printing/lpr_option_value.h"

namespace zovk {
namespace {

// Inches in points (1/72 inch); no value text is 0.
std::int32_t InchesToPoints(std::string_view value) {
  return value.empty() ? 0 : InchesToDeviceUnits(StrToFloat(value), 72);
}

}  // namespace

PaperRect ParseCustomPaperSize(std::string_view text) {
  PaperRect r;
  const std::string_view width = MarkerValueText(text, "PW=");
  r.right = InchesToPoints(width);
  // Without a width, PH= is not read, so a text holding only "PH=11" gives a 0 by 0 rectangle.
  if (!width.empty()) r.bottom = InchesToPoints(MarkerValueText(text, "PH="));
  r.left = InchesToPoints(MarkerValueText(text, "PX="));
  r.top = InchesToPoints(MarkerValueText(text, "PY="));
  return r;
}

PdfJobParts SplitPdfJobFile(std::string_view file) {
  const size_t lf = file.find('\n');
  if (lf == std::string_view::npos) {
    throw PdfJobReadError("Stream read error: the PDF job has no line end after its header");
  }
  return {file.substr(0, lf), file.substr(lf + 1)};
}

std::vector<std::string> PdfJobOptions(std::string_view header, const std::string& paper_name,
                                       const std::string& tray_name) {
  std::vector<std::string> options;
  std::string media;
  if (!paper_name.empty()) {
    // Only the upper-case marker counts, as the size parser reads it: "pw=8.5" is a paper name.
    if (paper_name.find("PW=") != std::string::npos) {
      const PaperRect r = ParseCustomPaperSize(paper_name);
      // Example: "PW=8.5 PH=11" gives 612 by 792 points, so "media=Custom.612x792".
      media = "media=Custom." + std::to_string(r.right) + "x" + std::to_string(r.bottom);
    } else {
      media = "media=" + LprOptionValue(paper_name);
    }
  }
  // A tray joins the paper in one media option: paper "A4" with tray "Tray1" gives
  // "media=A4,Tray1"; a tray alone gives "media=Tray1".
  if (!tray_name.empty()) media += (media.empty() ? "media=" : ",") + LprOptionValue(tray_name);
  if (!media.empty()) options.insert(options.end(), {"-o", media});

  const std::vector<std::string> fields = StrictSplit(header, '|');
  // Field 2 holds the page ranges; an empty field or "A" adds no option.
  const std::string& ranges = FieldAt(fields, 2);
  if (!ranges.empty() && ranges != "A") {
    options.insert(options.end(), {"-o", "page-ranges=" + LprOptionValue(ranges)});
  }
  if (FieldAt(fields, 3) == "1") options.insert(options.end(), {"-o", "outputorder=reverse"});
  // Codes 0 to 3 map to the IPP orientation-requested values 3 portrait, 5 reverse landscape, 6
  // reverse portrait and 4 landscape; other numbers add nothing.
  switch (StrToInt(FieldAt(fields, 4))) {
    case 0:
      options.insert(options.end(), {"-o", "orientation-requested=3"});
      break;
    case 1:
      options.insert(options.end(), {"-o", "orientation-requested=5"});
      break;
    case 2:
      options.insert(options.end(), {"-o", "orientation-requested=6"});
      break;
    case 3:
      options.insert(options.end(), {"-o", "orientation-requested=4"});
      break;
    default:
      break;
  }
  // These come last for every job: each page is scaled to the paper, and the PDF filter does not
  // turn pages on its own.
  options.insert(options.end(), {"-o", "fit-to-page", "-o", "nopdfAutoRotate"});
  return options;
}

}  // namespace zovk
