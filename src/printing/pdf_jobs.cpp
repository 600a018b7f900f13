/*
 * Prints a ".wpdf" job for JobPrinter. The file is split into header and PDF, and the lpr options
 * are built from the header and the job's paper and tray. The PDF bytes are then saved as path +
 * ".pdf" and sent with lpr. The saved PDF is removed only when lpr succeeded, and is left in place
 * on failure.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/temp_files.h"
#include "printing/job_printer.h"
#include "printing/pdf_job_options.h"
#include "printing/print_command.h"

namespace zovk {

void JobPrinter::PrintPdfFile(const std::string& path, int copies) {
  const std::string file = ReadWholeFile(path);
  const PdfJobParts parts = SplitPdfJobFile(file);
  // Every option is worked out before the PDF is written: a bad header leaves no file behind.
  const std::vector<std::string> options = PdfJobOptions(parts.header, JobPaperName, JobTrayName);
  const std::string queue = QueueName(printer_.PrinterName());
  const int count = PrinterChosenByDialog ? printer_.Copies() : copies;
  // A count below 1 prints nothing and writes no file.
  if (count < 1) return;
  if (const std::optional<std::string> refusal = TooManyCopiesMessage(count)) {
    ShowError(*refusal);
    return;
  }
  if (const std::optional<std::string> refusal = NoQueueMessage(queue)) {
    ShowError(*refusal);
    return;
  }
  const std::string pdf_path = path + ".pdf";
  files_.SaveInside(pdf_path, parts.pdf);
  std::vector<std::string> argv = {"lpr", "-#" + std::to_string(count)};
  argv.insert(argv.end(), options.begin(), options.end());
  // Here "-P" and the queue are two arguments, unlike the joined "-P" + queue of the other lpr
  // paths.
  argv.insert(argv.end(), {"-P", queue, pdf_path});
  if (RunPrintCommand(processes_, ui_, argv)) {
    std::error_code ignored;
    std::filesystem::remove(pdf_path, ignored);
  }
}

}  // namespace zovk
