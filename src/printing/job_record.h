#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zovk {

enum PrinterKind : unsigned char {
  kDefaultPrinter = 0,
  kNamedPrinter = 1,
  kLptPort = 2,
  kSerialPort = 3,
  kNetworkPrinter = 4,
  kPrintDialog = 5,
};

// One job record: a little-endian 32-bit content length, the content, a printer kind byte and
// the printer information text. The views point into the record.
struct JobRecord {
  std::string_view content;
  unsigned char kind = 0;
  std::string_view info;
};

// Splits a record without looking past its end. On a record that breaks its own limits, returns
// nothing and puts the reason in `why`.
std::optional<JobRecord> ParseJobRecord(std::string_view record, std::string& why);

}  // namespace zovk
