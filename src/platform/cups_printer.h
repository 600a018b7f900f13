#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/canvas_module.h"
#include "platform/cups_media.h"
#include "platform/document_file.h"
#include "platform/printer.h"

namespace zovk {

// A resolution in dots per inch, horizontal then vertical.
struct Resolution {
  int x = 0;
  int y = 0;
  bool operator==(const Resolution&) const = default;
};

// Reads a CUPS/PPD resolution value: "600dpi", "1200x600dpi", "118dpcm" (converted to dpi),
// case-insensitive. Nothing for any other text or a non-positive value.
std::optional<Resolution> ParseCupsResolution(std::string_view text);

// The printer object on libcups. The list is read on first use and kept for the run; the
// system default printer is put first so that index -1 and entry 0 agree. Naming the default
// printer before the list is needed asks CUPS for the default alone. Instances appear
// as "queue/instance", the form lpr and lpoptions take.
class CupsPrinter : public Printer {
 public:
  // Used for a printer that reports no resolution at all (a raw queue): 300 dpi is the
  // resolution every IPP Everywhere printer must support, so pages laid out at it print anywhere.
  static constexpr int kFallbackDpi = 300;

  // A document is drawn into a new file at the path `job_file_path` gives for its name; by
  // default one in the temporary directory. A document of more than `pages_per_pdf` pages goes
  // out as several PDFs, the documents of one job.
  explicit CupsPrinter(JobFilePath job_file_path = TempJobFilePath, int pages_per_pdf = kPagesPerPdf);
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  const std::vector<std::string>& Printers() override;
  // The selected position; the default printer (0) until something else is selected, -1 when
  // no printer is installed.
  int PrinterIndex() override;
  void SetPrinterIndex(int index) override;
  std::string PrinterName() override;
  int Copies() override;
  void SetCopies(int copies) override;
  // The selected printer's resolution: the user's saved choice for it ("Resolution" or
  // "printer-resolution" in lpoptions), else the scheduler's printer-resolution-default (which
  // CUPS takes from the PPD's DefaultResolution), else the PPD's DefaultResolution read
  // directly (classes, printers the scheduler does not list), else kFallbackDpi.
  int XDPI() override;
  int YDPI() override;

  // The PageSize choices of the selected queue's PPD (labels), without the custom size.
  std::vector<std::string> PaperNames() override;
  // A label of PaperNames() or a PageSize keyword; the document then goes out with that PageSize
  // and is laid out on its imageable area. A paper unknown to a printer selected later leaves
  // that printer on its default paper.
  void SetPaperName(const std::string& name) override;
  // Sent as the InputSlot choice whose keyword (or label) is `name`; a tray the queue's PPD does
  // not list (and any tray of a queue without a PPD) sends no InputSlot: the printer's own
  // default tray is used.
  void SetBinName(const std::string& name) override;
  Orientation GetOrientation() override;
  void SetOrientation(Orientation orientation) override;
  void SetTitle(const std::string& title) override;

  // The document is drawn into a job file page by page; EndDoc hands the whole file to CUPS as one
  // job, Abort drops it and CUPS never sees it. The file is removed either way.
  static std::string TempJobFilePath(const std::string& name);
  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  bool Printing() override;
  int PageWidth() override;
  int PageHeight() override;
  Canvas& GetCanvas() override;

 private:
  class DestList;

  DestList& Dests();
  int SelectedPosition();  // -1 when no printer is installed
  Resolution SelectedResolution();
  void LoadSchedulerResolutions();
  const QueueMedia& SelectedMedia();  // raises PrinterError when no printer is installed
  PageGeometry SelectedPage();
  void RequireDocument(const char* operation) const;

  JobFilePath job_file_path_;
  int pages_per_pdf_;
  std::unique_ptr<DestList> dests_;
  int index_ = -1;  // -1: the default printer
  int copies_ = 1;
  // Per printer name, filled on first use.
  std::map<std::string, Resolution> resolutions_;
  // Every queue the scheduler lists (lower-case name) with its default resolution, if any.
  std::optional<std::map<std::string, std::optional<Resolution>>> scheduler_resolutions_;
  // Per printer name, read on first use.
  std::map<std::string, QueueMedia> media_;

  // Document settings, kept from one document to the next.
  std::string paper_;  // PageSize keyword; empty: the queue's default
  std::string bin_;
  Orientation orientation_ = Orientation::kPortrait;
  std::string title_;

  // The document in progress and what it goes out with.
  struct Document {
    std::unique_ptr<DocumentFile> file;
    std::unique_ptr<CanvasDocument> canvas;  // drawing into `file`, so it goes first
    PageGeometry page;
    int position = 0;
    std::string title;
    std::vector<std::pair<std::string, std::string>> options;
  };
  std::unique_ptr<Document> document_;
};

}  // namespace zovk
