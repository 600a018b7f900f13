#pragma once

#include <string>

namespace zovk {

// The parts of a URL that the request set-up needs.
struct UrlParts {
  std::string protocol;  // as written; "http" when the URL names none
  std::string host;      // without user, port or brackets
};

// Splits [protocol "://"] [user [":" password] "@"] host [":" port] [path] [?parameters] [#anchor].
// A URL without a protocol is read as starting with its host.
UrlParts SplitUrl(const std::string& url);

}  // namespace zovk
