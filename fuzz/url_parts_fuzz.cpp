// The URL split and the IPv4 text test. Input: the text; the host found must be a piece of the URL
// without the characters that end it, and an IPv4 text must rebuild from its four octets.

#include <cstdint>
#include <string>

#include "exchange/ipv4_address.h"
#include "exchange/url_parts.h"
#include "fuzz_support.h"

using namespace zovk;

namespace {

bool IsBlankFree(const std::string& t) { return t.empty() || (t.front() != ' ' && t.back() != ' '); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(fuzz::AsText(data, size));
  const UrlParts parts = SplitUrl(url);
  FUZZ_CHECK(!parts.protocol.empty());
  FUZZ_CHECK(parts.protocol == "http" || url.starts_with(parts.protocol + "://"));
  FUZZ_CHECK(url.find(parts.host) != std::string::npos);
  FUZZ_CHECK(parts.host.find_first_of("/?#@") == std::string::npos);

  FUZZ_CHECK(IsBlankFree(TrimSpaces(url)));
  FUZZ_CHECK(url.find(TrimSpaces(url)) != std::string::npos);
  FUZZ_CHECK(TrimLeftSpaces(TrimRightSpaces(url)) == TrimSpaces(url));

  // FetchToken splits at the first full stop: token + "." + rest gives the text back.
  std::string rest = url;
  const std::string token = FetchToken(rest, ".");
  if (url.find('.') == std::string::npos) {
    FUZZ_CHECK(token == url && rest.empty());
  } else {
    FUZZ_CHECK(token + "." + rest == url);
    FUZZ_CHECK(token.find('.') == std::string::npos);
  }

  if (IsIPv4Address(url)) {
    std::string text = url;
    std::string rebuilt;
    for (int k = 0; k < 4; ++k) {
      const std::string octet = FetchTrimmedToken(text, ".");
      FUZZ_CHECK(IsOctetText(octet));
      FUZZ_CHECK(std::stoi(octet) <= 255);
      rebuilt += (k == 0 ? "" : ".") + octet;
    }
    FUZZ_CHECK(text.empty());
    std::string squeezed;
    for (const char c : url) {
      if (c != ' ') squeezed += c;
    }
    FUZZ_CHECK(rebuilt == squeezed);
  }
  if (IsOctetText(url)) {
    FUZZ_CHECK(!url.empty() && url.find_first_not_of("0123456789") == std::string::npos);
  }
  return 0;
}
