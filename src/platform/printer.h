#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zovk {

class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The global printer object: the installed printers and the one selected for printing.
// Index -1 selects the system's default printer, which is always the first entry of Printers().
// Selection, copies and the other settings stay until changed, across all jobs of a run.
class Printer {
 public:
  virtual ~Printer() = default;

  // Installed printer names, the default printer first. Raises PrinterError when CUPS fails.
  virtual const std::vector<std::string>& Printers() = 0;

  virtual int PrinterIndex() = 0;
  // -1 selects the default printer (nothing when no printer is installed); raises
  // PrinterError for an index outside the list.
  virtual void SetPrinterIndex(int index) = 0;
  // Name of the selected printer; empty when none is installed.
  virtual std::string PrinterName() = 0;

  virtual int Copies() = 0;
  virtual void SetCopies(int copies) = 0;

  // Resolution of the selected printer in dots per inch.
  virtual int XDPI() = 0;
  virtual int YDPI() = 0;
};

}  // namespace zovk
