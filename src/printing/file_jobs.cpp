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
// there (two groups in one millisecond) takes the next free value, so one group's files are never
// printed with another's.
std::string NewGroupArchiveName(JobFiles& files) {
  std::uint64_t ms = MonotonicMilliseconds();
  for (;; ++ms) {
    const std::string name = "ZOVK4-" + std::to_string(ms);
    if (!PathExists(files.PathOf(name)) && !PathExists(files.PathOf(name + ".dir"))) return name;
  }
}

// The run's budget for what the group may still unpack; the group keeps what it took, also when
// it fails, so a run of many bombs is refused at once after the first.
void UnpackWithinBudget(JobFiles& files, const std::string& archive, const std::string& dir) {
  UnpackBudget budget{files.UnpackedBytesLeft(), files.FilesLeft()};
  const auto take = [&] {
    files.TakeUnpackedBytes(files.UnpackedBytesLeft() - budget.bytes);
    files.TakeFiles(files.FilesLeft() - budget.entries);
  };
  try {
    ExtractZipArchive(archive, dir, budget);
  } catch (const ZipBudgetError& e) {
    take();
    RemoveTree(dir);
    if (e.limit() == ZipBudgetError::Limit::kBytes) {
      throw JobBudgetError("The file group unpacks past the limit of " +
                           std::to_string(files.Limits().unpacked_bytes) +
                           " bytes for all file groups of one print job. Nothing of the group was printed.");
    }
    throw JobBudgetError("The file group holds more files than the limit of " +
                         std::to_string(files.Limits().files) +
                         " job files of one print job allows. Nothing of the group was printed.");
  } catch (...) {
    take();
    RemoveTree(dir);
    throw;
  }
  take();
}

}  // namespace

void JobPrinter::PrintFileByExtension(const std::string& path, std::string_view bytes, int copies) {
  const std::string ext = LowerFileExtension(path);
  if (IsImageExtension(ext)) {
    PrintImageFile(path, bytes, copies);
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
  const std::string path = files_.SaveBytesToTempFile(CleanSingleFileName(option.name), parts->data);
  // A "_PRINT_TO_" in a single file's name means nothing: the record chose the printer. Its bytes
  // outlive the call and every document it prints: a picture may use them, not a second copy.
  PrintFileByExtension(path, parts->data, option.copies);
}

void JobPrinter::PrintFileGroup(std::string_view content) {
  const std::string archive_path = files_.SaveBytesToTempFile(NewGroupArchiveName(files_), content.substr(kGroupMarkerSize));
  const std::string dir = archive_path + ".dir";
  // Everything is unpacked before anything prints: a damaged or oversized archive prints nothing,
  // and what it unpacked is removed.
  UnpackWithinBudget(files_, archive_path, dir);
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
    PrintFileByExtension(path, {}, working.copies);  // unpacked: nothing of it is in memory
  }
}

}  // namespace zovk
