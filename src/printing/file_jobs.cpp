#include <string>
#include <string_view>
#include <vector>

#include "app_texts.h"
#include "platform/file_stamp.h"
#include "platform/locale_sort.h"
#include "platform/temp_files.h"
#include "platform/zip_reader.h"
#include "printing/file_extensions.h"
#include "printing/file_name_options.h"
#include "printing/job_printer.h"

namespace zovk {
namespace {

constexpr size_t kGroupMarkerSize = 7;  // "zovPFG:"

// "ZOVK4-" and the monotonic clock in milliseconds. A value whose archive or directory is already
// there (two groups in one millisecond, or one left from an earlier boot) takes the next free
// value, so one group's files are never printed with another's.
std::string NewGroupArchiveName() {
  std::uint64_t ms = MonotonicMilliseconds();
  const std::string temp = TempDirectory();
  for (;; ++ms) {
    const std::string name = "ZOVK4-" + std::to_string(ms);
    if (!PathExists(temp + name) && !PathExists(temp + name + ".dir")) return name;
  }
}

}  // namespace

void JobPrinter::PrintFileByExtension(const std::string& path, int copies) {
  const std::string ext = LowerFileExtension(path);
  if (IsImageExtension(ext)) {
    PrintImageFile(path, copies);
  } else if (IsTextJobExtension(ext)) {
    PrintTextFile(path, copies);
  } else if (IsPdfJobExtension(ext)) {
    PrintPdfFile(path, copies);
  } else {
    PrintFileWithLpr(path, printer_.PrinterName(), copies);
  }
}

void JobPrinter::PrintSingleFile(std::string_view content) {
  const std::optional<SingleFileParts> parts = SplitSingleFileContent(content);
  if (!parts) {
    ShowError("The single file job is not valid: no \"|\" ends its file name. Nothing was printed.");
    Close();
    return;
  }
  const CopiesOption option = ApplyCopiesOption(parts->name);
  const std::string path = SaveBytesToTempFile(CleanSingleFileName(option.name), parts->data);
  // A "_PRINT_TO_" in a single file's name means nothing: the record chose the printer.
  PrintFileByExtension(path, option.copies);
}

void JobPrinter::PrintFileGroup(std::string_view content) {
  const std::string archive_path =
      SaveBytesToTempFile(NewGroupArchiveName(), content.substr(kGroupMarkerSize));
  const std::string dir = archive_path + ".dir";
  // Everything is unpacked before anything prints: a damaged or oversized archive prints nothing.
  ExtractZipArchive(archive_path, dir);
  std::vector<std::string> names = ListDirectoryNames(dir);
  SortNamesIgnoringCase(names);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const CopiesOption working = ApplyCopiesOption(name);
    if (const std::optional<std::string> printer = GroupMemberPrinter(working.name, name)) {
      if (*printer == "Default") {
        printer_.SetPrinterIndex(-1);
      } else if (!SelectPrinterByName(*printer)) {
        ShowError(MissingPrinterMessage(*printer));
        Close();
        return;
      }
    }
    PrintFileByExtension(path, working.copies);
  }
}

}  // namespace zovk
