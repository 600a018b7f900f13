/*
 * Classifies job files by extension. LowerFileExtension takes the lowered suffix from the last dot
 * of the file name, and the predicates compare that suffix against fixed lists or single
 * extensions.
 */
#include "printing/file_extensions.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace zovk {
namespace {

template <size_t N>
bool OneOf(std::string_view ext, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

}  // namespace

std::string LowerFileExtension(std::string_view path) {
  // Only the part after the last "/" is searched, so "a.b/c" has no extension.
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // The dot is kept and only the last suffix counts: "Photo.JPG" gives ".jpg" and "x.tar.gz" gives
  // ".gz".
  return AsciiLower(name.substr(dot));
}

bool IsImageExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 10> kImages = {".bmp", ".xpm", ".ico", ".jpg", ".jpeg",
                                                               ".png", ".pnm", ".pbm", ".pgm", ".ppm"};
  return OneOf(ext, kImages);
}

bool IsTextJobExtension(std::string_view ext) { return ext == ".wtxt"; }

bool IsPdfJobExtension(std::string_view ext) { return ext == ".wpdf"; }

bool IsOfficeExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 9> kOffice = {".doc", ".docx", ".rtf",  ".xls", ".xlsx",
                                                              ".ppt", ".pps",  ".pptx", ".odt"};
  return OneOf(ext, kOffice);
}

}  // namespace zovk
