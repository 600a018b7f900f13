/*
 * Checks that StrToInt accepts only plain decimal text, with an optional sign and leading zeros,
 * that fits in 32 bits, and that it throws ConvertError quoting the text for anything else.
 */
#include "platform/int_text.h"

#include <gtest/gtest.h>

namespace zovk {
namespace {

TEST(StrToInt, DecimalTextOnly) {
  EXPECT_EQ(StrToInt("9100"), 9100);
  EXPECT_EQ(StrToInt("007"), 7);
  EXPECT_EQ(StrToInt("+5"), 5);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("2147483647"), INT32_MAX);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  // Leading zeros do not count toward the value's size: twenty digits still give 1.
  EXPECT_EQ(StrToInt("00000000000000000001"), 1);
  for (const char* bad : {"", "-", "+", " 1", "1 ", "1x", "0x10", "2147483648", "-2147483649", "1e3"}) {
    EXPECT_THROW(StrToInt(bad), ConvertError) << bad;
  }
  try {
    StrToInt("abc");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "\"abc\" is an invalid integer");
  }
}

}  // namespace
}  // namespace zovk
