#pragma once

#include <string>

#include "platform/printer.h"
#include "platform/process.h"

namespace zovk {

// Installed printer names joined with "|", Base64; empty when no printer is installed.
std::string GetPrinterNamesBase64(Printer& printer);

// The JSON description of every printer (or the error entry), Base64. Leaves the last
// printer selected.
std::string GetPrintersInfoBase64(Printer& printer, ProcessRunner& processes);

std::string JsonEscape(const std::string& text);

}  // namespace zovk
