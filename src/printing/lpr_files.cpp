/*
 * Prints one file through lpr for JobPrinter. The copies count comes from the printer dialog when
 * it chose the printer, otherwise from the caller. A count past the limit or a missing queue ends
 * with an error box. Office documents are first converted to a PDF beside them, and lpr prints
 * that PDF instead.
 */
#include <optional>
#include <string>

#include "platform/temp_files.h"
#include "printing/file_extensions.h"
#include "printing/job_printer.h"
#include "printing/office_conversion.h"
#include "printing/print_command.h"

namespace zovk {

void JobPrinter::PrintFileWithLpr(const std::string& path, const std::string& printer_name, int copies) {
  const int count = PrinterChosenByDialog ? printer_.Copies() : copies;
  // "lpr" refuses a count below 1; such a count prints nothing, as asked.
  if (count < 1) return;
  if (const std::optional<std::string> refusal = TooManyCopiesMessage(count)) {
    ShowError(*refusal);
    return;
  }
  const std::string queue = QueueName(printer_name);
  if (const std::optional<std::string> refusal = NoQueueMessage(queue)) {
    ShowError(*refusal);
    return;
  }
  std::string print_path = path;
  if (IsOfficeExtension(LowerFileExtension(path))) {
    files_.TakeFiles(1);  // the PDF it converts to
    const std::optional<std::string> pdf = ConvertOfficeDocument(processes_, path);
    if (!pdf) {
      ShowError("LibreOffice software is required for printing this kind of document.");
      return;
    }
    print_path = *pdf;
  }
  // Count and queue are joined to their flags, so each stays one argument.
  RunPrintCommand(processes_, ui_, {"lpr", "-#" + std::to_string(count), "-P" + queue, print_path});
}

}  // namespace zovk
