/*
 * Checks StrToFloat, RoundHalfEven and InchesToDeviceUnits from device_units. Decimal text must
 * parse with a point under a comma locale, and anything not wholly a finite number must raise
 * ConvertError. Rounding takes halves to the even neighbour and must fit in int32_t, or
 * ConvertError is raised.
 */
#include "printing/device_units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

#include "platform/int_text.h"

namespace zovk {
namespace {

TEST(DeviceUnits, DecimalTextWithAPointWhateverTheLocale) {
  // A locale with a decimal comma must not change how "8.5" reads.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale may return null, and its pointer may be overwritten by the next call, so the name is
  // copied with "C" as the fallback.
  const std::string saved = old ? old : "C";
  // The result is not checked; without de_DE.UTF-8 the checks below run under the current locale.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const struct {
    const char* text;
    double value;
  } good[] = {{"8.5", 8.5}, {"3.", 3}, {".5", 0.5}, {"-1.25", -1.25}, {"+2", 2}, {"007", 7}, {"1e2", 100}};
  for (const auto& g : good) EXPECT_DOUBLE_EQ(StrToFloat(g.text), g.value) << g.text;
  // The whole text must be the number: no blanks, comma, sign alone or doubled, inf, nan, hex, or
  // a value like 1e999 that overflows a double.
  for (const char* bad :
       {"", ".", "-", "+", "+-1", "--1", "3,5", " 1", "1 ", "abc", "inf", "nan", "1e999", "0x10"}) {
    EXPECT_THROW(StrToFloat(bad), ConvertError) << bad;
  }
  // Restored before the message check so the rest of the process sees the saved locale again.
  std::setlocale(LC_NUMERIC, saved.c_str());
  try {
    StrToFloat("ten");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "\"ten\" is an invalid float");
  }
}

TEST(DeviceUnits, HalvesRoundToEvenAndResultsStayIn32Bits) {
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {{4.5, 4},   {13.5, 14}, {2.5, 2}, {0.5, 0},  {-2.5, -2},
               {10.5, 10}, {11.5, 12}, {2.6, 3}, {-2.6, -3}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // The exact int32_t bounds are accepted; one past either bound raises.
  EXPECT_EQ(RoundHalfEven(2147483647.0), INT32_MAX);
  EXPECT_EQ(RoundHalfEven(-2147483648.0), INT32_MIN);
  EXPECT_THROW(RoundHalfEven(2147483648.0), ConvertError);
  EXPECT_THROW(RoundHalfEven(-2147483649.0), ConvertError);
  EXPECT_THROW(RoundHalfEven(1e300), ConvertError);

  // 8.5 × 72 = 612. The next two products, 2.5 and 7.5, land on halves and round to the even 2 and
  // 8.
  EXPECT_EQ(InchesToDeviceUnits(8.5, 72), 612);
  EXPECT_EQ(InchesToDeviceUnits(1, 600), 600);
  EXPECT_EQ(InchesToDeviceUnits(0.5, 5), 2);  // 2.5
  EXPECT_EQ(InchesToDeviceUnits(1.5, 5), 8);  // 7.5
  // 1e7 × 600 = 6e9, past INT32_MAX, so the conversion raises instead of wrapping.
  EXPECT_THROW(InchesToDeviceUnits(1e7, 600), ConvertError);
}

}  // namespace
}  // namespace zovk
