#pragma once

#include <string>

namespace zovk {

// Opens the module `file_name` beside the program or in ../lib/zovk4/ and returns its symbol
// `symbol`. The module is never unloaded. Raises std::runtime_error whose text gives the reason
// for every place tried.
void* LoadModuleSymbol(const std::string& file_name, const char* symbol);

}  // namespace zovk
