// Scaffolding until the printer inventory lands; removed when it does.
#include <stdexcept>

#include "inventory/printer_inventory.h"

namespace zovk {
std::string GetPrinterNamesBase64(Printer&) { throw std::logic_error("not built yet"); }
std::string GetPrintersInfoBase64(Printer&, ProcessRunner&) { throw std::logic_error("not built yet"); }
}  // namespace zovk
