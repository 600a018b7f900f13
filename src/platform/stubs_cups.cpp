// Scaffolding until the CUPS printer object lands; that work deletes this file.
#include <stdexcept>

#include "platform/cups_printer.h"

namespace zovk {
// Construction and destruction do no more than the members' defaults. Each other CupsPrinter
// member below raises std::logic_error at once, so any call for the printer list, the selection,
// copies or resolution through this object ends in that exception rather than in a PrinterError.
CupsPrinter::CupsPrinter() = default;
CupsPrinter::~CupsPrinter() = default;
const std::vector<std::string>& CupsPrinter::Printers() { throw std::logic_error("not built yet"); }
int CupsPrinter::PrinterIndex() { throw std::logic_error("not built yet"); }
void CupsPrinter::SetPrinterIndex(int) { throw std::logic_error("not built yet"); }
std::string CupsPrinter::PrinterName() { throw std::logic_error("not built yet"); }
int CupsPrinter::Copies() { throw std::logic_error("not built yet"); }
void CupsPrinter::SetCopies(int) { throw std::logic_error("not built yet"); }
int CupsPrinter::XDPI() { throw std::logic_error("not built yet"); }
int CupsPrinter::YDPI() { throw std::logic_error("not built yet"); }
}  // namespace zovk
