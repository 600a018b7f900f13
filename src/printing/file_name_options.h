#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zovk {

// Content markers: a single named file ("zovPF:") or a ZIP group of files ("zovPFG:").
bool IsSingleFileContent(std::string_view content);
bool IsFileGroupContent(std::string_view content);

struct CopiesOption {
  std::int32_t copies = 1;
  std::string name;  // the name without the marker and its digits
};

// Reads the first "PFC=" and the decimal digits after it (1 without the marker) and removes
// both from the name. No digits, or too many for 32 bits: ConvertError.
CopiesOption ApplyCopiesOption(std::string_view name);

struct SingleFileParts {
  std::string_view name;  // between the marker and the first "|"
  std::string_view data;  // everything after that "|"
};

// Splits a single-file content; empty when no "|" follows the marker.
std::optional<SingleFileParts> SplitSingleFileContent(std::string_view content);

// The file-name part of a path: everything after its last "/".
std::string_view FileNamePart(std::string_view path);

// A single file's name as it is written: every backslash and every "/" made "-".
std::string CleanSingleFileName(std::string_view name);

// The printer a group member names after "_PRINT_TO_" in `working_name` (the name after the
// copies option), up to the extension of `entry_name`; every "BACKSLASHCHAR" in any letter case
// stands for one backslash. Empty when the name has no "_PRINT_TO_".
std::optional<std::string> GroupMemberPrinter(std::string_view working_name, std::string_view entry_name);

}  // namespace zovk
