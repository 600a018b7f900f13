#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zovk {

// A ".wpdf" file without a line end after its header.
class PdfJobReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle in points (1/72 inch).
struct PaperRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// "PW=", "PH=", "PX=", "PY=" sizes in inches, "." as the decimal point whatever the locale,
// rounded to points with halves to even. "PH=" is read only after a "PW=" value. A lone "."
// or a size past the 32-bit range raises ConvertError.
PaperRect ParseCustomPaperSize(std::string_view text);

struct PdfJobParts {
  std::string_view header;  // every byte before the first LF, nothing trimmed
  std::string_view pdf;     // every byte after it
};

// Raises PdfJobReadError when the file has no LF.
PdfJobParts SplitPdfJobFile(std::string_view file);

// The "lpr" options of a PDF job, each as "-o" followed by its value: paper and tray from the
// job's names, then page ranges, order and orientation from the header fields, then fitting.
// The page's texts are written with LprOptionValue: each stays the value of its one option.
// A header of fewer than five fields raises the field list's index error; a field 4 that is
// not a decimal integer raises ConvertError.
std::vector<std::string> PdfJobOptions(std::string_view header, const std::string& paper_name,
                                       const std::string& tray_name);

}  // namespace zovk
