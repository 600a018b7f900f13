#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "entry/main_window.h"
#include "platform/bytes.h"
#include "platform/int_text.h"
#include "platform/strict_split.h"

namespace zovk {
namespace {

constexpr char kErrorCaption[] = "Quillora Error";

enum PrinterKind : unsigned char {
  kDefaultPrinter = 0,
  kNamedPrinter = 1,
  kLptPort = 2,
  kSerialPort = 3,
  kNetworkPrinter = 4,
  kPrintDialog = 5,
};

// UTF-8 as the program's text: well-formed sequences pass unchanged, every malformed byte
// becomes U+FFFD, so a damaged name is shown and compared as readable text.
std::string DecodeUtf8(std::string_view in) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    size_t len = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07u;
    }
    bool ok = len != 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0u) != 0x80u) ok = false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

bool IsSingleFile(std::string_view content) { return content.size() > 6 && content.substr(0, 6) == "zovPF:"; }
bool IsFileGroup(std::string_view content) { return content.size() > 7 && content.substr(0, 7) == "zovPFG:"; }

// Selects the installed printer called exactly `name`; the "default" keyword plays no part here.
bool SelectInstalledPrinter(Printer& printer, const std::string& name) {
  const std::vector<std::string>& names = printer.Printers();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      printer.SetPrinterIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

std::string MissingPrinterMessage(const std::string& name) {
  return "The specified printer name \"" + name + "\" does not exist or is not installed in this machine.";
}

}  // namespace

bool TfrmMain::SelectPrinterByName(const std::string& name) {
  std::string lowered = name;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered == "default") {
    platform_.printer.SetPrinterIndex(-1);
    return true;
  }
  return SelectInstalledPrinter(platform_.printer, name);
}

void TfrmMain::ProcessClientPrintJob(std::string_view record) {
  const auto refuse = [this](const std::string& text) {
    platform_.ui.MessageBox(kErrorCaption, text, MessageKind::kError);
    Close();
  };

  // A record that breaks its own limits is refused before any byte past its end is looked at.
  if (record.size() < 5) {
    refuse("The print job record is not valid: it is shorter than 5 bytes.");
    return;
  }
  const std::int32_t n = ReadLeInt32(record.substr(0, 4));
  if (n < 0) {
    refuse("The print job record is not valid: its content length is negative.");
    return;
  }
  if (static_cast<std::uint64_t>(n) > record.size() - 5) {
    refuse("The print job record is not valid: its content length runs past the end of the record.");
    return;
  }
  const size_t len = static_cast<size_t>(n);
  const std::string_view content = record.substr(4, len);
  const auto kind = static_cast<unsigned char>(record[4 + len]);
  const std::string_view info = record.substr(5 + len);

  const auto route = [this](std::string_view c) {
    if (IsSingleFile(c)) {
      PrintSingleFile(c);
    } else if (IsFileGroup(c)) {
      PrintFileGroup(c);
    } else {
      PrintRawCommands(c);
    }
  };

  switch (kind) {
    case kDefaultPrinter:
      platform_.printer.SetPrinterIndex(-1);
      route(content);
      return;

    case kNamedPrinter: {
      const std::vector<std::string> fields = StrictSplit(DecodeUtf8(info), '|');
      // No field 0: an index error of the field list leaves the job printer; nothing is selected.
      if (fields.empty()) throw std::out_of_range("List index (0) out of bounds");
      const std::string& name = fields[0];
      const bool found = SelectPrinterByName(name);
      const bool fall_back = fields.size() >= 2 && fields[1] == "1";
      if (fields.size() >= 3 && fields[2] != "def") JobTrayName = fields[2];
      if (fields.size() >= 4 && fields[3] != "def") JobPaperName = fields[3];
      if (found) {
        route(content);
      } else if (fall_back) {
        platform_.printer.SetPrinterIndex(-1);
        route(content);
      } else {
        refuse(MissingPrinterMessage(name));
      }
      return;
    }

    case kLptPort:
      refuse(
          "Direct printing to LPT port is not supported. Use CUPS to install the LPT printer and then "
          "specify the assigned printer name instead of the LPT port number.");
      return;

    case kSerialPort:
      refuse(
          "Direct printing to Serial port (RS232) is not supported. Use CUPS to install the Serial (RS232) "
          "printer and then specify the assigned printer name instead of the Serial port info.");
      return;

    case kNetworkPrinter: {
      const std::vector<std::string> fields = StrictSplit(info, '|');
      if (fields.size() != 3) {
        refuse("Invalid Network (IP/Ethernet) Printer info.");
        return;
      }
      const std::string& address = fields[0].empty() ? fields[1] : fields[0];
      const int port = StrToInt(fields[2]);
      // The whole content goes out as it is, file markers included.
      if (!PrintToNetworkPrinter(address, port, content)) Close();
      return;
    }

    case kPrintDialog: {
      const std::optional<PrintDialogChoice> choice = platform_.ui.ShowPrintDialog();
      if (!choice) {
        Close();
        return;
      }
      PrinterChosenByDialog = true;
      if (!SelectInstalledPrinter(platform_.printer, choice->printer_name)) {
        // The dialog offered a printer that the printer object does not know (added meanwhile).
        refuse(MissingPrinterMessage(choice->printer_name));
        return;
      }
      platform_.printer.SetCopies(choice->copies);
      route(content);
      return;
    }

    default:
      return;  // kinds 6 to 255: nothing to do
  }
}

}  // namespace zovk
