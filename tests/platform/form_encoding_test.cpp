/*
 * Checks EncodeFormFields: pairs are joined as key=value with '&', and keys and values are
 * percent-encoded with uppercase hex. Only A-Z, a-z, 0-9 and -._~ stay as they are, so a blank
 * becomes %20 rather than '+', and bytes such as NUL or 0xFF are escaped.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/curl_http_client.h"

namespace zovk {
namespace {

TEST(EncodeFormFields, KeepsOnlyUnreservedBytesAndJoinsPairs) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string form;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"printersInfoContent", "QUJD+/9="}}, "printersInfoContent=QUJD%2B%2F9%3D"},
      {{{"a", ""}, {"", "b"}}, "a=&=b"},
      {{{"k", "AZaz09-._~"}}, "k=AZaz09-._~"},
      {{{"k", " &=%+*'()!/?#[]@\r\n"}}, "k=%20%26%3D%25%2B%2A%27%28%29%21%2F%3F%23%5B%5D%40%0D%0A"},
      {{{"k", std::string("\0\x7f\xff\xc3\xa9", 5)}}, "k=%00%7F%FF%C3%A9"},
      {{{"a b", "1"}, {"c", "2"}}, "a%20b=1&c=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeFormFields(c.fields), c.form);
}

}  // namespace
}  // namespace zovk
