/*
 * Reads the options that job content and file names carry: the markers that tell a single file
 * from a file group, the "PFC=" copies count, the name/data split of a single file and the
 * "_PRINT_TO_" printer of a group member. Each function works on views or copies of the given text
 * and keeps no state.
 */
#include "printing/file_name_options.h"

#include "platform/int_text.h"
#include "platform/text.h"
#include "printing/file_extensions.h"

namespace zovk {
namespace {

constexpr std::string_view kSingleFileMarker = "zovPF:";
constexpr std::string_view kFileGroupMarker = "zovPFG:";
constexpr std::string_view kCopiesMarker = "PFC=";
constexpr std::string_view kPrinterMarker = "_PRINT_TO_";
constexpr std::string_view kBackslashWord = "BACKSLASHCHAR";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsSingleFileContent(std::string_view content) {
  // The marker alone, with nothing after it, does not count as a match.
  return content.size() > kSingleFileMarker.size() && content.starts_with(kSingleFileMarker);
}

bool IsFileGroupContent(std::string_view content) {
  return content.size() > kFileGroupMarker.size() && content.starts_with(kFileGroupMarker);
}

CopiesOption ApplyCopiesOption(std::string_view name) {
  CopiesOption result;
  const size_t at = name.find(kCopiesMarker);
  if (at == std::string_view::npos) {
    result.name = name;
    return result;
  }
  size_t end = at + kCopiesMarker.size();
  while (end < name.size() && IsDigit(name[end])) ++end;
  const size_t digits_at = at + kCopiesMarker.size();
  result.copies = StrToInt(name.substr(digits_at, end - digits_at));
  // The marker and its digits are cut out, so "aPFC=3b.pdf" gives "ab.pdf" with 3 copies.
  result.name = std::string(name.substr(0, at)) + std::string(name.substr(end));
  return result;
}

std::optional<SingleFileParts> SplitSingleFileContent(std::string_view content) {
  if (!IsSingleFileContent(content)) return std::nullopt;
  const size_t bar = content.find('|', kSingleFileMarker.size());
  if (bar == std::string_view::npos) return std::nullopt;
  return SingleFileParts{content.substr(kSingleFileMarker.size(), bar - kSingleFileMarker.size()),
                         content.substr(bar + 1)};
}

// With no "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
std::string_view FileNamePart(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string CleanSingleFileName(std::string_view name) {
  std::string cleaned(name);
  for (char& c : cleaned) {
    if (c == '\\' || c == '/') c = '-';
  }
  return cleaned;
}

std::optional<std::string> GroupMemberPrinter(std::string_view working_name, std::string_view entry_name) {
  const size_t at = working_name.find(kPrinterMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view text = working_name.substr(at + kPrinterMarker.size());
  const size_t ext_len = LowerFileExtension(entry_name).size();
  // The printer text ends where the entry's extension starts: for "x_PRINT_TO_HP.pdf" it is "HP".
  text = text.substr(0, text.size() > ext_len ? text.size() - ext_len : 0);
  std::string printer;
  for (size_t i = 0; i < text.size();) {
    // The match ignores case, so "backslashchar" also becomes one backslash.
    if (AsciiIStartsWith(text.substr(i), kBackslashWord)) {
      printer += '\\';
      i += kBackslashWord.size();
    } else {
      printer += text[i++];
    }
  }
  return printer;
}

}  // namespace zovk
