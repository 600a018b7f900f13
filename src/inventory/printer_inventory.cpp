/*
 * Builds the printer inventory as Base64 text. It gives either the names joined by "|" or a JSON
 * array with one object per printer. For the array, each printer is selected in turn and its
 * lpoptions outputs are read in queue order. DescribePrinter turns the option lines into trays and
 * papers, and the attribute tokens into port, shared and state members. Objects and the array are
 * built with trailing commas that DropLastComma removes. Any std::exception while listing replaces
 * the whole array with a single error entry.
 */
#include "inventory/printer_inventory.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "app_texts.h"
#include "inventory/lpoptions_runs.h"
#include "platform/base64.h"
#include "platform/strict_split.h"
#include "platform/temp_files.h"
#include "platform/text.h"

namespace zovk {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return AsciiIStartsWith(text, prefix);
}
bool ContainsNoCase(std::string_view text, std::string_view word) { return AsciiIContains(text, word); }

// CUPS writes "true" or "false"; anything else is taken as not shared.
bool IsTrueText(std::string_view text) { return text.size() == 4 && StartsWithNoCase(text, "true"); }

// Removes only one trailing comma, and does nothing on empty text.
void DropLastComma(std::string& text) {
  if (!text.empty() && text.back() == ',') text.pop_back();
}

// The choices after the line's first colon (the whole line without one), one element per
// non-empty blank-separated field.
void AppendChoices(const std::string& line, std::string& array) {
  const size_t colon = line.find(':');
  const std::string_view choices =
      colon == std::string::npos ? std::string_view(line) : std::string_view(line).substr(colon + 1);
  for (const std::string& token : StrictSplit(choices, ' ')) {
    if (token.empty()) continue;
    // The array starts as "[", so a size above 1 means an element is already in it. "[" plus a and
    // b becomes "[\"a\",\"b\"".
    if (array.size() > 1) array += ',';
    array += '"' + JsonEscape(token) + '"';
  }
}

bool IsNetworkPort(std::string_view port) {
  for (std::string_view scheme : {"ipp", "http", "socket", "lpd", "canonijnetwork", "smb"}) {
    if (StartsWithNoCase(port, scheme)) return true;
  }
  return false;
}

// One printer's object, with the trailing "," the caller drops at the end.
std::string DescribePrinter(const std::string& name, bool is_default, int hres, int vres,
                            const std::vector<std::string>& option_lines,
                            const std::vector<std::string>& tokens) {
  std::string trays = "[";
  std::string papers = "[";
  for (const std::string& line : option_lines) {
    // A line naming both keywords is read as trays only.
    if (ContainsNoCase(line, "InputSlot")) {
      AppendChoices(line, trays);
    } else if (ContainsNoCase(line, "PageSize")) {
      AppendChoices(line, papers);
    }
  }
  trays += ']';
  papers += ']';

  std::string out = "{\"name\":\"" + JsonEscape(name) + "\",";
  out += "\"trays\":" + trays + ",";
  out += "\"papers\":" + papers + ",";
  // Always written as false.
  out += "\"isBIDIEnabled\":false,";
  out += std::string("\"isDefault\":") + (is_default ? "true" : "false") + ",";
  out += "\"hRes\":" + std::to_string(hres) + ",";
  out += "\"vRes\":" + std::to_string(vres) + ",";

  std::string port;
  try {
    static constexpr std::string_view kDeviceUri = "device-uri=";
    static constexpr std::string_view kShared = "printer-is-shared=";
    static constexpr std::string_view kState = "printer-state=";
    for (const std::string& token : tokens) {
      if (StartsWithNoCase(token, kDeviceUri)) {
        port = token.substr(kDeviceUri.size());
        out += "\"portName\":\"" + JsonEscape(port) + "\",";
      } else if (StartsWithNoCase(token, kShared)) {
        out += std::string("\"isShared\":") + (IsTrueText(token.substr(kShared.size())) ? "true" : "false") +
               ",";
      } else if (StartsWithNoCase(token, kState)) {
        // Only the state text "5" reads as not connected; any other value, including an empty one,
        // reads as connected.
        out +=
            std::string("\"isConnected\":") + (token.substr(kState.size()) == "5" ? "false" : "true") + ",";
      }
    }
  } catch (const std::exception&) {
    // A failure here ends the scan only; the members so far stay.
  }
  // With no device-uri token the port stays empty, and the printer is described as local.
  out +=
      IsNetworkPort(port) ? "\"isLocal\":false,\"isNetwork\":true," : "\"isLocal\":true,\"isNetwork\":false,";
  // Drops the comma after the last member, then closes the object with "}," for the caller to
  // drop.
  DropLastComma(out);
  out += "},";
  return out;
}

}  // namespace

std::string GetPrinterNamesBase64(Printer& printer) {
  std::string names;
  bool any = false;
  // Names "A" and "B" give "A|B", with no separator after the last name.
  for (size_t i = 0; i < printer.Printers().size(); ++i) {
    names += printer.Printers()[i];
    if (i + 1 < printer.Printers().size()) names += '|';
    any = true;
  }
  return any ? EncodeBase64(names) : std::string();
}

std::string GetPrintersInfoBase64(Printer& printer, ProcessRunner& processes) {
  std::string text = "[";
  std::string current;
  try {
    // The name read after selecting index -1 is the one matched as the default printer.
    printer.SetPrinterIndex(-1);
    const std::string default_name = printer.PrinterName();
    const size_t count = printer.Printers().size();
    std::vector<std::string> queues;
    for (size_t i = 0; i < count; ++i) queues.push_back(QueueName(printer.Printers().at(i)));
    // "-p", not "-d": "-d" would also make each printer the user's default in turn.
    LpoptionsRuns runs(processes, std::move(queues));
    for (size_t i = 0; i < count; ++i) {
      current = printer.Printers().at(i);
      // Selected first so that XDPI and YDPI report this printer's resolution.
      printer.SetPrinterIndex(static_cast<int>(i));
      const LpoptionsOutput output = runs.Get(i);
      // An empty attribute output is raised as a list-index error and ends the whole listing
      // through the catch below.
      if (output.attribute_lines.empty()) throw std::out_of_range(ListIndexError(0));
      // Only the first attribute line is split into space-separated tokens.
      const std::vector<std::string> tokens = StrictSplit(output.attribute_lines[0], ' ');
      text += DescribePrinter(current, current == default_name, printer.XDPI(), printer.YDPI(),
                              output.option_lines, tokens);
    }
    DropLastComma(text);
    text += ']';
  } catch (const std::exception& e) {
    // `current` is still empty if the failure came before the first printer was reached.
    text =
        "[{\"Error\":\"Printer Name: " + JsonEscape(current) + " - Error: " + JsonEscape(e.what()) + "\"}]";
  }
  return EncodeBase64(text);
}

std::string JsonEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (const auto byte = static_cast<unsigned char>(c); byte < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xfu];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace zovk
