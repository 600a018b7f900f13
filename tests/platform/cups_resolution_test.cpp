/*
 * Table test of ParseCupsResolution: dpi and dpcm forms with one or two numbers and units in any
 * case, and rejection of missing parts, zero, negatives, blanks, overflow and empty text.
 */
#include <gtest/gtest.h>

#include "platform/cups_printer.h"

namespace zovk {
namespace {

// dpcm values are scaled by 2.54 and rounded: 118 gives 299.72, so 300, and 236 gives 599.44, so
// 599.
TEST(ParseCupsResolution, ReadsPpdAndIppForms) {
  const struct {
    const char* text;
    std::optional<Resolution> want;
  } cases[] = {
      {"600dpi", Resolution{600, 600}},
      {"1200x600dpi", Resolution{1200, 600}},
      {"300X300DPI", Resolution{300, 300}},
      {"118dpcm", Resolution{300, 300}},
      {"118x236dpc", Resolution{300, 599}},
      {"600", std::nullopt},
      {"dpi", std::nullopt},
      {"x600dpi", std::nullopt},
      {"600xdpi", std::nullopt},
      {"0dpi", std::nullopt},
      {"-300dpi", std::nullopt},
      {"600 dpi", std::nullopt},
      {"99999999999dpi", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCupsResolution(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zovk
