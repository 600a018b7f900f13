// The file-name options. Input: a job content and, after the first NUL, a ZIP entry name.
// Checks: the single-file split covers the content, the copies option removes exactly its marker
// and digits, cleaned names hold no path separators, the group printer comes from the name.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/int_text.h"
#include "printing/file_name_options.h"

using namespace zovk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(fuzz::AsText(data, size));
  const std::size_t nul = input.find('\0');
  const std::string content = input.substr(0, nul);
  const std::string entry_name = nul == std::string::npos ? std::string() : input.substr(nul + 1);

  FUZZ_CHECK(!(IsSingleFileContent(content) && IsFileGroupContent(content)));
  if (const auto parts = SplitSingleFileContent(content)) {
    FUZZ_CHECK(IsSingleFileContent(content));
    FUZZ_CHECK(fuzz::ViewInside(parts->name, content) && fuzz::ViewInside(parts->data, content));
    FUZZ_CHECK(parts->name.find('|') == std::string_view::npos);
    FUZZ_CHECK("zovPF:" + std::string(parts->name) + "|" + std::string(parts->data) == content);
  } else {
    FUZZ_CHECK(!IsSingleFileContent(content) || content.find('|', 6) == std::string::npos);
  }

  const std::string cleaned = CleanSingleFileName(content);
  FUZZ_CHECK(cleaned.size() == content.size() && cleaned.find_first_of("/\\") == std::string::npos);
  const std::string_view file_part = FileNamePart(entry_name);
  FUZZ_CHECK(file_part.find('/') == std::string_view::npos &&
             std::string_view(entry_name).ends_with(file_part));

  CopiesOption option;
  try {
    option = ApplyCopiesOption(entry_name);
  } catch (const ConvertError&) {
    FUZZ_CHECK(entry_name.find("PFC=") != std::string::npos);
    return 0;
  }
  const std::size_t at = entry_name.find("PFC=");
  if (at == std::string::npos) {
    FUZZ_CHECK(option.copies == 1 && option.name == entry_name);
  } else {
    std::size_t digits = 0;
    while (at + 4 + digits < entry_name.size() && entry_name[at + 4 + digits] >= '0' &&
           entry_name[at + 4 + digits] <= '9') {
      ++digits;
    }
    FUZZ_CHECK(digits > 0 && option.copies >= 0);
    FUZZ_CHECK(option.copies == StrToInt(std::string_view(entry_name).substr(at + 4, digits)));
    FUZZ_CHECK(option.name == entry_name.substr(0, at) + entry_name.substr(at + 4 + digits));
  }

  const auto printer = GroupMemberPrinter(option.name, entry_name);
  const std::size_t marker = option.name.find("_PRINT_TO_");
  FUZZ_CHECK(printer.has_value() == (marker != std::string::npos));
  if (printer) {
    // Never longer than the text after the marker; without the backslash word it is a prefix of it.
    const std::string after = option.name.substr(marker + 10);
    FUZZ_CHECK(printer->size() <= after.size());
    std::string lower;
    for (const char c : after) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower.find("backslashchar") == std::string::npos) FUZZ_CHECK(after.starts_with(*printer));
  }
  return 0;
}
