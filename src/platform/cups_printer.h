#pragma once

#include <string>
#include <vector>

#include "platform/printer.h"

namespace zovk {

// The printer object on libcups. The list is read on first use; the system default
// printer is put first so that index -1 and entry 0 agree.
class CupsPrinter : public Printer {
 public:
  CupsPrinter();
  ~CupsPrinter() override;

  const std::vector<std::string>& Printers() override;
  int PrinterIndex() override;
  void SetPrinterIndex(int index) override;
  std::string PrinterName() override;
  int Copies() override;
  void SetCopies(int copies) override;
  int XDPI() override;
  int YDPI() override;

 private:
  std::vector<std::string> printers_;
  bool loaded_ = false;
  int index_ = -1;
  int copies_ = 1;
};

}  // namespace zovk
