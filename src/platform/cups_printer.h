#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

  CupsPrinter();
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

 private:
  class DestList;

  DestList& Dests();
  int SelectedPosition();  // -1 when no printer is installed
  Resolution SelectedResolution();
  void LoadSchedulerResolutions();

  std::unique_ptr<DestList> dests_;
  int index_ = -1;  // -1: the default printer
  int copies_ = 1;
  // Per printer name, filled on first use.
  std::map<std::string, Resolution> resolutions_;
  // Every queue the scheduler lists (lower-case name) with its default resolution, if any.
  std::optional<std::map<std::string, std::optional<Resolution>>> scheduler_resolutions_;
};

}  // namespace zovk
