#include "printing/job_printer.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app_texts.h"
#include "platform/int_text.h"
#include "platform/strict_split.h"
#include "platform/text.h"
#include "printing/file_name_options.h"
#include "printing/job_record.h"

namespace zovk {
namespace {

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

}  // namespace

JobPrinter::JobPrinter(Ui& ui, Printer& printer, PictureLoader& pictures, TcpSocketFactory& sockets,
                       ProcessRunner& processes, RunState& run, JobFiles& files)
    : ui_(ui),
      printer_(printer),
      pictures_(pictures),
      sockets_(sockets),
      processes_(processes),
      run_(run),
      files_(files) {}

void JobPrinter::ShowError(const std::string& text) {
  ui_.MessageBox(ErrorCaption, text, MessageKind::kError);
}

bool JobPrinter::SelectPrinterByName(const std::string& name) {
  if (AsciiIEquals(name, "default")) {
    printer_.SetPrinterIndex(-1);
    return true;
  }
  return SelectInstalledPrinter(printer_, name);
}

void JobPrinter::ProcessClientPrintJob(std::string_view record) {
  const auto refuse = [this](const std::string& text) {
    ShowError(text);
    Close();
  };

  // A record that breaks its own limits is refused before any byte past its end is looked at.
  std::string why;
  const std::optional<JobRecord> parsed = ParseJobRecord(record, why);
  if (!parsed) {
    refuse("The print job record is not valid: " + why);
    return;
  }
  const std::string_view content = parsed->content;
  const std::string_view info = parsed->info;

  const auto route = [this](std::string_view c) {
    if (IsSingleFileContent(c)) {
      PrintSingleFile(c);
    } else if (IsFileGroupContent(c)) {
      PrintFileGroup(c);
    } else {
      PrintRawCommands(c);
    }
  };

  switch (parsed->kind) {
    case kDefaultPrinter:
      printer_.SetPrinterIndex(-1);
      route(content);
      return;

    case kNamedPrinter: {
      const std::vector<std::string> fields = StrictSplit(DecodeUtf8(info), '|');
      // No field 0: an index error of the field list leaves the job printer; nothing is selected.
      if (fields.empty()) throw std::out_of_range(ListIndexError(0));
      const std::string& name = fields[0];
      const bool found = SelectPrinterByName(name);
      const bool fall_back = fields.size() >= 2 && fields[1] == "1";
      if (fields.size() >= 3 && fields[2] != "def") JobTrayName = fields[2];
      if (fields.size() >= 4 && fields[3] != "def") JobPaperName = fields[3];
      if (found) {
        route(content);
      } else if (fall_back) {
        printer_.SetPrinterIndex(-1);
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
      const std::optional<PrintDialogChoice> choice = ui_.ShowPrintDialog();
      if (!choice) {
        Close();
        return;
      }
      PrinterChosenByDialog = true;
      if (!SelectInstalledPrinter(printer_, choice->printer_name)) {
        // The dialog offered a printer that the printer object does not know (added meanwhile).
        refuse(MissingPrinterMessage(choice->printer_name));
        return;
      }
      printer_.SetCopies(choice->copies);
      // A canvas job after the dialog prints on the paper and orientation chosen in it. A paper
      // the queue has no choice for (a raw queue lists none) leaves the paper as it was: raw
      // data and files through lpr never look at it.
      if (!choice->paper.empty()) {
        try {
          printer_.SetPaperName(choice->paper);
        } catch (const PrinterError&) {
        }
      }
      if (choice->orientation) printer_.SetOrientation(*choice->orientation);
      route(content);
      return;
    }

    default:
      return;  // kinds 6 to 255: nothing to do
  }
}

}  // namespace zovk
