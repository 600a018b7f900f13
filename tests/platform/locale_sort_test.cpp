/*
 * Tests SortNamesIgnoringCase under locales chosen only through the environment. In C it orders by
 * the bytes of upper-cased names, and a UTF-8 locale upper-cases beyond ASCII. A German locale
 * collates umlauts among their letters, undecodable names go last, and an unknown locale behaves
 * like C.
 */
#include "platform/locale_sort.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace zovk {
namespace {

// Points the environment at one locale for a test and puts the old settings back.
class EnvLocale {
 public:
  explicit EnvLocale(const char* value) : all_("LC_ALL", value) {}

 private:
  // Clears the narrower locale variables for the helper's lifetime so only LC_ALL is in play; each
  // ScopedEnv puts its variable back when destroyed.
  testing::ScopedEnv collate_{"LC_COLLATE", std::nullopt};
  testing::ScopedEnv ctype_{"LC_CTYPE", std::nullopt};
  testing::ScopedEnv lang_{"LANG", std::nullopt};
  testing::ScopedEnv all_;
};

using Names = std::vector<std::string>;

TEST(SortNamesIgnoringCase, CLocaleIsByteOrderOfUpperCase) {
  const EnvLocale env("C");
  Names names = {"c.png", "b.pdf", "A.pdf", "_x.pdf", "a_.pdf", "Z.pdf", ".hidden", "10.pdf", "9.pdf"};
  // Upper-casing puts '_' (0x5F) after 'Z' (0x5A), so a_ ranks before b but _x ends last. '.'
  // precedes the digits, and digits compare as text, so 10 comes before 9.
  SortNamesIgnoringCase(names);
  EXPECT_EQ(names,
            (Names{".hidden", "10.pdf", "9.pdf", "A.pdf", "a_.pdf", "b.pdf", "c.png", "Z.pdf", "_x.pdf"}));
}

TEST(SortNamesIgnoringCase, CLocaleLeavesHighBytesAlone) {
  const EnvLocale env("C");
  Names names = {"\xC3\xA4.pdf", "aZ.pdf", "a\xC3\xA4.pdf", "B.pdf"};
  // In C, bytes above 0x7F are not upper-cased and compare above every letter. So the name that
  // starts with them sorts last, and aZ precedes its sibling.
  SortNamesIgnoringCase(names);
  EXPECT_EQ(names, (Names{"aZ.pdf", "a\xC3\xA4.pdf", "B.pdf", "\xC3\xA4.pdf"}));
}

TEST(SortNamesIgnoringCase, Utf8LocaleUpperCasesBeyondAscii) {
  const EnvLocale env("C.UTF-8");
  // Upper-cased, ä is Ä (U+00C4) and é is É (U+00C9): both after Z, ä and Ä alike, é and É alike.
  Names names = {"\xC3\xA9.pdf", "\xC3\x84.pdf", "\xC3\xA4.pdf", "z.pdf", "\xC3\x89.pdf"};
  SortNamesIgnoringCase(names);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "z.pdf");
  for (size_t i = 1; i < 3; ++i)
    EXPECT_TRUE(names[i] == "\xC3\xA4.pdf" || names[i] == "\xC3\x84.pdf") << names[i];
  for (size_t i = 3; i < 5; ++i)
    EXPECT_TRUE(names[i] == "\xC3\xA9.pdf" || names[i] == "\xC3\x89.pdf") << names[i];
}

TEST(SortNamesIgnoringCase, GermanCollationPutsUmlautsAmongTheirLetters) {
  const EnvLocale env("de_DE.UTF-8");
  // Only probes whether the system has the German locale and frees it again; the sort itself reads
  // the locale from the environment.
  const locale_t de = ::newlocale(LC_COLLATE_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (de == static_cast<locale_t>(nullptr)) {
    // Under CI a missing locale fails instead of skipping, so the case cannot pass silently there.
    if (testing::RunningUnderCi())
      FAIL() << "locale de_DE.UTF-8 missing (CI=true; scripts/install-deps makes it)";
    GTEST_SKIP() << "locale de_DE.UTF-8 missing (scripts/install-deps makes it)";
  }
  ::freelocale(de);
  Names names = {"Zebra.pdf", "\xC3\x84pfel.pdf", "birne.pdf", "apfel2.pdf"};
  SortNamesIgnoringCase(names);
  // Ä among the A names (in code point order it would follow Z); digits before letters.
  EXPECT_EQ(names, (Names{"apfel2.pdf", "\xC3\x84pfel.pdf", "birne.pdf", "Zebra.pdf"}));
  // The process's own locale stays as it was.
  EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "C");
}

TEST(SortNamesIgnoringCase, UndecodableNamesComeLastWithoutBreakingTheOrder) {
  const EnvLocale env("C.UTF-8");
  Names names;
  for (int i = 0; i < 200; ++i) {
    // i * 7919 % 1000 scatters the numbers, and every third name gets a leading 0xFF byte, which
    // is not valid UTF-8.
    names.push_back(std::string(i % 3 == 0 ? "\xff" : "") + std::to_string(i * 7919 % 1000) + ".pdf");
  }
  SortNamesIgnoringCase(names);
  ASSERT_EQ(names.size(), 200u);
  size_t first_bad = 0;
  while (first_bad < names.size() && names[first_bad][0] != '\xff') ++first_bad;
  for (size_t i = first_bad; i < names.size(); ++i) EXPECT_EQ(names[i][0], '\xff');
  // Skipping first_bad lets the order restart where the undecodable group begins; within each
  // group, names must ascend by bytes.
  for (size_t i = 1; i < names.size(); ++i) {
    if (i != first_bad) {
      EXPECT_LE(names[i - 1], names[i]);
    }
  }
}

TEST(SortNamesIgnoringCase, UnknownLocaleFallsBackToC) {
  const EnvLocale env("xx_NO.SUCH");
  Names names = {"b", "A", "a_", "_"};
  SortNamesIgnoringCase(names);
  // As in the C-locale test, '_' ranks after the letters.
  EXPECT_EQ(names, (Names{"A", "a_", "b", "_"}));
}

}  // namespace
}  // namespace zovk
