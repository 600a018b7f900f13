#pragma once

#include <string>
#include <vector>

namespace zovk {

// Sorts names ascending without regard to case under the user's locale (the one the environment
// names: LC_ALL, LC_COLLATE / LC_CTYPE, LANG): each name is upper-cased by the locale's rules and
// compared by its collation. The process's own locale is neither read nor changed, so the order
// does not depend on whether a toolkit has set it. In the C locale: byte order of the upper-case
// names. Names the locale cannot decode come last, by their bytes with ASCII letters upper-cased.
void SortNamesIgnoringCase(std::vector<std::string>& names);

}  // namespace zovk
