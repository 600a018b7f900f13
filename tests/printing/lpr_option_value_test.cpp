/*
 * Checks that LprOptionValue puts a backslash only before blanks, quotes and backslashes, and that
 * its result comes back through the CUPS option parser as a single option. The first test compares
 * fixed expected strings. The second builds "media=" plus the escaped text, parses it with
 * cupsParseOptions and requires exactly one option whose value equals the original text.
 */
#include "printing/lpr_option_value.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <string>

namespace zovk {
namespace {

TEST(LprOptionValue, BlanksQuotesAndBackslashesAreEscapedOnly) {
  // Each case pairs raw text with its exact escaped form. Commas, equals signs and braces are
  // expected to pass through without a backslash.
  const struct {
    const char* why;
    std::string text;
    std::string value;
  } cases[] = {
      {"keyword", "A4", "A4"},
      {"empty", "", ""},
      {"blank", "A 4", "A\\ 4"},
      {"every blank lpr ends a value at", "a\tb\nc\rd\ve\ff", "a\\\tb\\\nc\\\rd\\\ve\\\ff"},
      {"quotes", "it's \"x\"", "it\\'s\\ \\\"x\\\""},
      {"backslashes, one at the end", "a\\b\\", "a\\\\b\\\\"},
      {"commas, equals and braces are the option's own", "A4,Tray2=x{y}", "A4,Tray2=x{y}"},
      {"CJK", "\xE7\xBA\xB8 A4", "\xE7\xBA\xB8\\ A4"},
      {"right-to-left", "\xD9\x88\xD8\xB1\xD9\x82 A4", "\xD9\x88\xD8\xB1\xD9\x82\\ A4"},
      {"combining mark", "e\xCC\x81 x", "e\xCC\x81\\ x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(LprOptionValue(c.text), c.value);
  }
}

// lpr hands each "-o" argument to cupsParseOptions: the page's text must come back as the one
// option's value, whatever it holds.
TEST(LprOptionValue, LprsOptionParserReadsBackOneOptionWithThePagesText) {
  const std::string texts[] = {
      "Tray2 job-hold-until=indefinite job-name=spoofed",
      "A4 job-sheets=confidential,secret number-up=4",
      "1 copies=9999 job-priority=100",
      "'quoted' \"twice\" job-name=x",
      "ends in a backslash\\",
      "\\ job-name=x",
      "tab\tjob-name=x\nnewline\r\v\f",
      "{collection=x job-name=y}",
      "{} job-name=x",
      "{\"} job-name=x",
      "{{}}} job-name=x",
      "\xE7\xBA\xB8\xE5\xBC\xA0 \xD9\x88\xD8\xB1\xD9\x82 e\xCC\x81 job-name=x",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The "media=" prefix gives the parser a name=value pair. An unescaped blank in the value
    // would start a second option and raise the count above one.
    const std::string argument = "media=" + LprOptionValue(text);
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(argument.c_str(), 0, &options);
    // ASSERT ends the round here, so options[0] is read only when exactly one option was parsed.
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(options[0].name, "media");
    EXPECT_EQ(std::string(options[0].value), text);
    cupsFreeOptions(count, options);
  }
}

}  // namespace
}  // namespace zovk
