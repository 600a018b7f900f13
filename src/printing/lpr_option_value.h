#pragma once

#include <string>
#include <string_view>

namespace zovk {

// `text` written as the value of one "lpr -o name=value" argument so that lpr reads back exactly
// `text`: lpr ends a value at a blank and reads quotes and backslashes, so each of those gets a
// backslash before it. Without this a page's "A4 job-name=x" would be two options.
std::string LprOptionValue(std::string_view text);

}  // namespace zovk
