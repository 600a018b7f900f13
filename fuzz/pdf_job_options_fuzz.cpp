// The .wpdf header and the custom paper size. Input: the job file; the paper and tray names come
// after the first two NUL bytes. Checks: the split gives the file back; the options come as "-o"
// pairs in their fixed order (media, page-ranges, outputorder, orientation, fitting); a custom
// size is whole points.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/int_text.h"
#include "printing/lpr_option_value.h"
#include "printing/pdf_job_options.h"

using namespace zovk;

namespace {

// The rank of an option value in the documented order.
int Rank(const std::string& value) {
  static const char* const kOrder[] = {
      "media=", "page-ranges=", "outputorder=", "orientation-requested=", "fit-to-page", "nopdfAutoRotate"};
  for (int i = 0; i < 6; ++i) {
    if (value.starts_with(kOrder[i])) return i;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::SplitAt(fuzz::AsText(data, size), '\0');
  const std::string& file = parts[0];
  const std::string paper = parts.size() > 1 ? parts[1] : std::string();
  const std::string tray = parts.size() > 2 ? parts[2] : std::string();

  try {
    const PaperRect r = ParseCustomPaperSize(paper);
    if (paper.find("PW=") == std::string::npos) FUZZ_CHECK(r.right == 0 && r.bottom == 0);
    if (paper.find("PX=") == std::string::npos) FUZZ_CHECK(r.left == 0);
    if (paper.find("PY=") == std::string::npos) FUZZ_CHECK(r.top == 0);
  } catch (const ConvertError&) {
  }

  PdfJobParts split;
  try {
    split = SplitPdfJobFile(file);
  } catch (const PdfJobReadError&) {
    FUZZ_CHECK(file.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(std::string(split.header) + "\n" + std::string(split.pdf) == file);
  FUZZ_CHECK(split.header.find('\n') == std::string_view::npos);

  std::vector<std::string> options;
  try {
    options = PdfJobOptions(split.header, paper, tray);
  } catch (const ConvertError&) {
    return 0;
  } catch (const std::out_of_range&) {
    return 0;
  }
  FUZZ_CHECK(options.size() % 2 == 0 && options.size() >= 4);
  int previous = -1;
  for (std::size_t i = 0; i < options.size(); i += 2) {
    FUZZ_CHECK(options[i] == "-o");
    const int rank = Rank(options[i + 1]);
    FUZZ_CHECK(rank > previous);
    previous = rank;
  }
  FUZZ_CHECK(options[options.size() - 3] == "fit-to-page" && options.back() == "nopdfAutoRotate");
  const bool has_media = options[1].starts_with("media=");
  FUZZ_CHECK(has_media == (!paper.empty() || !tray.empty()));
  // The page's tray is the end of the one media value, escaped as lpr's option parser reads it.
  if (has_media && !tray.empty()) FUZZ_CHECK(options[1].ends_with(LprOptionValue(tray)));
  return 0;
}
