#include "printing/pdf_job_options.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/int_text.h"
#include "platform/strict_split.h"
#include "printing/device_units.h"

namespace zovk {
namespace {

std::int32_t InchesToPoints(std::string_view value) {
  if (value.empty()) return 0;
  double inches = 0;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), inches);
  if (ec != std::errc() || ptr != value.data() + value.size()) {
    throw ConvertError("\"" + std::string(value) + "\" is an invalid floating point number");
  }
  const double points = std::nearbyint(inches * 72.0);
  if (!(points >= std::numeric_limits<std::int32_t>::min() &&
        points <= std::numeric_limits<std::int32_t>::max())) {
    throw ConvertError("\"" + std::string(value) + "\" is out of range for a paper size");
  }
  return static_cast<std::int32_t>(points);
}

}  // namespace

PaperRect ParseCustomPaperSize(std::string_view text) {
  PaperRect r;
  const std::string_view width = DecimalAfter(text, "PW=");
  r.right = InchesToPoints(width);
  if (!width.empty()) r.bottom = InchesToPoints(DecimalAfter(text, "PH="));
  r.left = InchesToPoints(DecimalAfter(text, "PX="));
  r.top = InchesToPoints(DecimalAfter(text, "PY="));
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
      media = "media=Custom." + std::to_string(r.right) + "x" + std::to_string(r.bottom);
    } else {
      media = "media=" + paper_name;
    }
  }
  if (!tray_name.empty()) media += media.empty() ? "media=" + tray_name : "," + tray_name;
  if (!media.empty()) options.insert(options.end(), {"-o", media});

  const std::vector<std::string> fields = StrictSplit(header, '|');
  const std::string& ranges = FieldAt(fields, 2);
  if (!ranges.empty() && ranges != "A") options.insert(options.end(), {"-o", "page-ranges=" + ranges});
  if (FieldAt(fields, 3) == "1") options.insert(options.end(), {"-o", "outputorder=reverse"});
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
  options.insert(options.end(), {"-o", "fit-to-page", "-o", "nopdfAutoRotate"});
  return options;
}

}  // namespace zovk
