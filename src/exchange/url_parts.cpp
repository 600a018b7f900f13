/*
 * Splits a URL into its protocol and host. Text before "://" counts as the protocol only when it
 * reads as a scheme; the host is then cut from the authority.
 */
#include "exchange/url_parts.h"

#include <cctype>

namespace zovk {
namespace {

bool IsSchemeText(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

UrlParts SplitUrl(const std::string& url) {
  UrlParts parts{"http", ""};
  std::string rest = url;
  const auto scheme_end = url.find("://");
  // Without a valid scheme the whole URL is read from its host, with protocol "http".
  if (scheme_end != std::string::npos && IsSchemeText(url.substr(0, scheme_end))) {
    parts.protocol = url.substr(0, scheme_end);
    rest = url.substr(scheme_end + 3);
  }
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  const auto at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const auto close = authority.find(']');
    parts.host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    parts.host = authority.substr(0, authority.find(':'));
  }
  return parts;
}

}  // namespace zovk
