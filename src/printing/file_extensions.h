#pragma once

#include <string>
#include <string_view>

namespace zovk {

// The extension of the path's file name, from its last "." to its end, dot included, with its
// ASCII letters lowered; empty when the file name has no ".".
std::string LowerFileExtension(std::string_view path);

// Each takes a lowered extension (dot included) and tells whether it belongs to the list.
bool IsImageExtension(std::string_view ext);
bool IsTextJobExtension(std::string_view ext);
bool IsPdfJobExtension(std::string_view ext);
// Office documents that LibreOffice turns into PDF before "lpr" prints them.
bool IsOfficeExtension(std::string_view ext);

}  // namespace zovk
