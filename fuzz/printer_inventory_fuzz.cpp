// The printer descriptions from lpoptions output. Input, in parts separated by NUL bytes: the
// printer names (one a line), then per printer its "lpoptions -l" lines and its attribute lines;
// a name "!fail" makes that printer's lpoptions impossible to start.
// Checks: both answers are Base64 of the right text, the description is valid JSON, the names
// list is the names joined with "|".

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "inventory/printer_inventory.h"
#include "platform/temp_files.h"
#include "support/base64_decode.h"

using namespace zovk;

namespace {

// A Printer that knows only the input names. Selecting a printer and reading its name work.
// Copies, resolution, paper and orientation return fixed values, and the document and page calls
// do nothing.
class InputPrinter : public Printer {
 public:
  explicit InputPrinter(std::vector<std::string> names) : names_(std::move(names)) {}
  const std::vector<std::string>& Printers() override { return names_; }
  int PrinterIndex() override { return index_; }
  // Accepts -1 through size-1 and throws PrinterError for anything else. With names {"a","b"}, -1
  // selects index 0 and PrinterName gives "a". With no names, -1 stays and PrinterName gives empty
  // text.
  void SetPrinterIndex(int index) override {
    if (index < -1 || index >= static_cast<int>(names_.size())) throw PrinterError("Printer index not valid");
    index_ = (index == -1 && !names_.empty()) ? 0 : index;
  }
  // Empty text whenever no name is selected.
  std::string PrinterName() override {
    return index_ >= 0 && index_ < static_cast<int>(names_.size()) ? names_[static_cast<std::size_t>(index_)]
                                                                   : std::string();
  }
  int Copies() override { return 1; }
  void SetCopies(int) override {}
  int XDPI() override { return 600; }
  int YDPI() override { return 300; }
  std::vector<std::string> PaperNames() override { return {}; }
  void SetPaperName(const std::string&) override {}
  void SetBinName(const std::string&) override {}
  Orientation GetOrientation() override { return Orientation::kPortrait; }
  void SetOrientation(Orientation) override {}
  void SetTitle(const std::string&) override {}
  void BeginDoc() override {}
  void NewPage() override {}
  void EndDoc() override {}
  void Abort() override {}
  bool Printing() override { return false; }
  int PageWidth() override { return 0; }
  int PageHeight() override { return 0; }
  // Printing is always false and no document is begun, so asking for a canvas throws.
  Canvas& GetCanvas() override { throw PrinterError("No document in progress"); }

 private:
  std::vector<std::string> names_;
  int index_ = -1;
};

// A ProcessRunner that starts nothing: both command calls report exit code 1. Tool output comes
// from the outputs map, looked up by the queue name after "-p".
class InputRunner : public ProcessRunner {
 public:
  CommandResult RunCommand(const std::vector<std::string>&) override { return {1, "not here"}; }
  CommandResult RunOffline(const std::vector<std::string>&) override { return {1, "not here"}; }
  // An unknown queue gives no lines, and a "!fail" queue throws ProcessError. A four-argument call
  // gets the options lines; any other length gets the attribute lines.
  std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) override {
    FUZZ_CHECK(argv.size() >= 3 && argv[0] == "lpoptions" && argv[1] == "-p");
    const auto it = outputs.find(argv[2]);
    if (it == outputs.end()) return {};
    if (it->second.fail) throw ProcessError("Failed to execute \"lpoptions\"");
    return argv.size() == 4 ? it->second.options : it->second.attributes;
  }
  struct Output {
    std::vector<std::string> options;
    std::vector<std::string> attributes;
    bool fail = false;
  };
  std::map<std::string, Output> outputs;  // by queue name; the first printer of a queue name wins
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::SplitAt(fuzz::AsText(data, size), '\0');
  std::vector<std::string> names;
  // An empty first part gives no printers rather than one printer with an empty name.
  if (!parts[0].empty()) names = fuzz::SplitAt(parts[0], '\n');
  // At most 16 printers, so the input cannot make the run arbitrarily long.
  if (names.size() > 16) names.resize(16);
  InputRunner runner;
  // Printer i takes part 1+2i as options and part 2+2i as attributes; missing parts leave empty
  // lists. For names "a\nb", a gets parts 1 and 2 and b gets parts 3 and 4.
  for (std::size_t i = 0; i < names.size(); ++i) {
    InputRunner::Output out;
    if (1 + 2 * i < parts.size()) out.options = SplitLines(parts[1 + 2 * i]);
    if (2 + 2 * i < parts.size()) out.attributes = SplitLines(parts[2 + 2 * i]);
    out.fail = names[i] == "!fail";
    runner.outputs.emplace(QueueName(names[i]), std::move(out));
  }
  // The printer lists every name, "!fail" ones included, so the descriptions must still come out
  // when lpoptions cannot run.
  InputPrinter printer(names);

  // No printers gives empty text. Names "a" and "b" must decode to "a|b".
  const std::string names_base64 = GetPrinterNamesBase64(printer);
  if (names.empty()) {
    FUZZ_CHECK(names_base64.empty());
  } else {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i > 0 ? "|" : "") + names[i];
    FUZZ_CHECK(testing::DecodeBase64(names_base64) == joined);
  }

  const std::string info_base64 = GetPrintersInfoBase64(printer, runner);
  std::string json;
  // DecodeBase64 reports bad input with invalid_argument, which here counts as a failure.
  try {
    json = testing::DecodeBase64(info_base64);
  } catch (const std::invalid_argument&) {
    FUZZ_FAIL("the printer descriptions are no Base64");
  }
  // The text is printed before failing so the rejected JSON shows in the fuzzer log.
  if (!fuzz::JsonChecker::Valid(json)) {
    std::fprintf(stderr, "invalid JSON: %s\n", json.c_str());
    FUZZ_FAIL("the printer descriptions are no valid JSON");
  }
  FUZZ_CHECK(json.starts_with("[") && json.ends_with("]"));
  return 0;
}
