#pragma once

#include <string>
#include <string_view>

#include "platform/job_files.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/run_state.h"
#include "platform/tcp_socket.h"
#include "platform/ui.h"

namespace zovk {

// Prints job records on the printer each one names. Holds the job state, which lives for the
// whole run: the printer, tray and paper of one job stay for the following ones.
class JobPrinter {
 public:
  // Every job file goes into `files`, the run's own directory, within its budget.
  JobPrinter(Ui& ui, Printer& printer, PictureLoader& pictures, TcpSocketFactory& sockets,
             ProcessRunner& processes, RunState& run, JobFiles& files);
  JobPrinter(const JobPrinter&) = delete;
  JobPrinter& operator=(const JobPrinter&) = delete;

  // Prints one job record; `record` stays valid for the call only.
  void ProcessClientPrintJob(std::string_view record);  // job_printer.cpp
  // "default" in any case selects the system default printer; else the printer of that name.
  bool SelectPrinterByName(const std::string& name);  // job_printer.cpp

  void PrintRawCommands(std::string_view content);  // raw_data.cpp
  bool PrintToNetworkPrinter(const std::string& address, int port, std::string_view content);

  void PrintSingleFile(std::string_view content);  // file_jobs.cpp
  void PrintFileGroup(std::string_view content);
  void PrintFileWithLpr(const std::string& path, const std::string& printer_name,
                        int copies);                       // lpr_files.cpp
  void PrintPdfFile(const std::string& path, int copies);  // pdf_jobs.cpp

  // Selects `JobPaperName` on the current printer, by its name or its PageSize choice keyword.
  void SetPaperSizeByName();  // paper_selection.cpp
  // `bytes`: the file's content when the caller holds it in memory until the call returns (no
  // document outlives the call); empty: the file is read.
  void PrintImageFile(const std::string& path, std::string_view bytes, int copies);  // image_printing.cpp
  void PrintTextFile(const std::string& path, int copies);                           // text_jobs.cpp

  // Job state: lives for the whole run, never reset between jobs.
  std::string JobTrayName;
  std::string JobPaperName;
  bool PrinterChosenByDialog = false;

 private:
  void Close() { run_.Terminate(); }
  void ShowError(const std::string& text);
  // Hands a job file to the printing path its extension selects; `bytes` as for PrintImageFile.
  void PrintFileByExtension(const std::string& path, std::string_view bytes, int copies);  // file_jobs.cpp

  Ui& ui_;
  Printer& printer_;
  PictureLoader& pictures_;
  TcpSocketFactory& sockets_;
  ProcessRunner& processes_;
  RunState& run_;
  JobFiles& files_;
};

}  // namespace zovk
