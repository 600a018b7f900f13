/*
 * Builds the refusals that the print paths share, and runs a print command, turning its failure
 * into one error box.
 */
#include "printing/print_command.h"

#include "app_texts.h"

namespace zovk {

std::optional<std::string> TooManyCopiesMessage(int copies) {
  // kMaxCopies itself passes; 10000 is refused.
  if (copies <= kMaxCopies) return std::nullopt;
  return "The job asks for " + std::to_string(copies) + " copies; at most " + std::to_string(kMaxCopies) +
         " copies can be printed. Nothing was printed.";
}

std::optional<std::string> NoQueueMessage(std::string_view queue) {
  if (!queue.empty()) return std::nullopt;
  return "No printer is installed in this machine. Nothing was printed.";
}

bool RunPrintCommand(ProcessRunner& processes, Ui& ui, const std::vector<std::string>& argv) {
  const CommandResult result = processes.RunCommand(argv);
  if (result.status == 0) return true;
  std::string text = result.error_text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) text = "exit status " + std::to_string(result.status);
  ui.MessageBox(ErrorCaption,
                "The print command \"" + argv.front() + "\" failed.\r\nError Description: " + text,
                MessageKind::kError);
  return false;
}

}  // namespace zovk
