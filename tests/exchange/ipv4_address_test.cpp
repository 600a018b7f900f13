/*
 * Tests IsIPv4Address, the text helpers it is built from, and SplitUrl from url_parts.h. An
 * address needs exactly four decimal octets from 0 to 255, separated by dots. Spaces around each
 * octet are trimmed, but tabs, signs, hex digits, empty octets and extra dots make it fail. For
 * SplitUrl, the tests check the protocol and host it extracts from each URL.
 */
#include "exchange/ipv4_address.h"

#include <gtest/gtest.h>

#include "exchange/url_parts.h"

namespace zovk {
namespace {

// Leading zeros do not count against the range, and an eleven-digit octet fails just as 256 does.
TEST(IsIPv4Address, Literals) {
  const struct {
    std::string text;
    bool want;
  } cases[] = {
      {"1.2.3.4", true},         {" 10 . 0 . 0 . 1 ", true},
      {"010.000.000.001", true}, {"255.255.255.255", true},
      {"0.0.0.0", true},         {"1.2.3", false},
      {"1.2.3.4.5", false},      {"1.2.3.4.", false},
      {"1..2.3", false},         {"+4.1.2.3", false},
      {"1.2.3.0x1", false},      {"", false},
      {"1.2.3.\t4", false},      {"1.2.3.4\t", false},
      {"10.0.0.256", false},     {"1.2.3.99999999999", false},
      {"example.com", false},    {"[::1]", false},
      {"1.2.3.-4", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsIPv4Address(c.text), c.want) << "'" << c.text << "'";
  }
}

// IsOctetText accepts only digits, with any number of leading zeros, up to a value of 255; no
// space or sign is allowed.
TEST(IsIPv4Address, OctetText) {
  EXPECT_TRUE(IsOctetText("0"));
  EXPECT_TRUE(IsOctetText("255"));
  EXPECT_TRUE(IsOctetText("000000000255"));
  EXPECT_FALSE(IsOctetText("256"));
  EXPECT_FALSE(IsOctetText(""));
  EXPECT_FALSE(IsOctetText(" 1"));
  EXPECT_FALSE(IsOctetText("+1"));
}

TEST(IsIPv4Address, TokenHelpers) {
  // Only spaces are trimmed: the trailing space goes, but the tab before it stops the trim.
  EXPECT_EQ(TrimSpaces("  a b \t "), "a b \t");
  EXPECT_EQ(TrimLeftSpaces("   "), "");
  EXPECT_EQ(TextBefore("a.b.c", "."), "a");
  EXPECT_EQ(TextAfter("a.b.c", "."), "b.c");
  // When the delimiter is absent, both TextBefore and TextAfter return the whole text.
  EXPECT_EQ(TextBefore("abc", "."), "abc");
  EXPECT_EQ(TextAfter("abc", "."), "abc");

  // FetchToken removes the token and its delimiter from rest; with no delimiter it takes
  // everything and leaves rest empty. FetchTrimmedToken also trims both the token and what
  // remains.
  std::string rest = "abc";
  EXPECT_EQ(FetchToken(rest, "."), "abc");
  EXPECT_EQ(rest, "");
  rest = " a . b . c ";
  EXPECT_EQ(FetchTrimmedToken(rest, "."), "a");
  EXPECT_EQ(rest, "b . c");
}

// The protocol keeps its case and defaults to http when missing. The host ends at a colon, slash,
// question mark or hash. User info before '@' is skipped, and IPv6 brackets are dropped.
TEST(SplitUrl, ProtocolAndHost) {
  const struct {
    std::string url;
    std::string protocol;
    std::string host;
  } cases[] = {
      {"https://example.com/jobs?id=1", "https", "example.com"},
      {"HTTPS://Example.com:8443/x", "HTTPS", "Example.com"},
      {"Https://example.com", "Https", "example.com"},
      {"http://user:pw@10.0.0.1:8080/a@b", "http", "10.0.0.1"},
      {"https://[fe80::1]:443/p", "https", "fe80::1"},
      {"https://host?x=1", "https", "host"},
      {"https://host#top", "https", "host"},
      {"example.com/print", "http", "example.com"},
      {"localhost:8080/x", "http", "localhost"},
      {"", "http", ""},
  };
  for (const auto& c : cases) {
    const UrlParts parts = SplitUrl(c.url);
    EXPECT_EQ(parts.protocol, c.protocol) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
  }
}

}  // namespace
}  // namespace zovk
