/*
 * Checks that the ASCII text helpers treat only A–Z and a–z as letters, even after a Turkish C
 * locale has been set. Search, prefix and equality tests fold case the same way, and DecodeUtf8
 * keeps well-formed UTF-8 while replacing each malformed byte.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zovk {
namespace {

// GTK switches to the user's locale on its first window. Under a Turkish locale the C library
// folds no "I" to "i" at all, which would stop "inputslot" matching "InputSlot".
class TurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // setlocale call, which would spoil the restore in TearDown.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
      // On CI a missing locale is a failure, so the case cannot pass there just by being skipped;
      // elsewhere it is only skipped.
      if (std::getenv("CI") != nullptr) FAIL() << "the tr_TR.UTF-8 locale is missing";
      GTEST_SKIP() << "tr_TR.UTF-8 locale not generated";
    }
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(TurkishLocale, CaseFoldingStaysAscii) {
  EXPECT_TRUE(AsciiIEquals("inputslot", "InputSlot"));
  EXPECT_TRUE(AsciiIContains("*OpenUI *INPUTSLOT/Media Source", "InputSlot"));
  EXPECT_TRUE(AsciiIStartsWith("CONTENT-ENCODING: gzip", "content-encoding:"));
  EXPECT_EQ(AsciiLower("TITLE I"), "title i");
  EXPECT_EQ(AsciiUpper("title i"), "TITLE I");
}

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
  // Bytes at or above 0x80 stay as they are, and so does the punctuation beside the letter ranges:
  // '@' before 'A', '[' after 'Z', '`' before 'a' and '{' after 'z'.
  EXPECT_EQ(AsciiLower("\xC3\x84Z@[`{"), "\xC3\x84z@[`{");
  EXPECT_EQ(AsciiUpper("\xC3\xA4z@[`{"), "\xC3\xA4Z@[`{");
  EXPECT_FALSE(AsciiIEquals("default", "defaults"));
  // The offset of the first match is returned: "cab" matches "cAB", which starts at index 2.
  EXPECT_EQ(AsciiIFind("abcABC", "cab"), 2u);
  EXPECT_EQ(AsciiIFind("abc", "x"), std::string::npos);
  // An empty needle matches at offset 0, even in an empty haystack.
  EXPECT_EQ(AsciiIFind("", ""), 0u);
}

TEST(Text, DecodeUtf8KeepsWellFormedTextAndReplacesEachBadByte) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"B\xC3\xBCro", "B\xC3\xBCro"},
      {"\xF0\x9F\x96\xA8", "\xF0\x9F\x96\xA8"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                                  // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
  };
  // Each bad byte gets its own replacement sequence, so an overlong pair yields two, a surrogate
  // three and a sequence past the last code point four.
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zovk
