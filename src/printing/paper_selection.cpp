/*
 * Sets the job's paper on the printer for JobPrinter. A name found among the printer's paper names
 * is used directly. Otherwise the queue's lpoptions PageSize list gives a position, and that
 * position picks the printer's paper name by index. A name the queue does not list, or a position
 * outside the printer's list, shows an error and closes the job.
 */
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_texts.h"
#include "platform/temp_files.h"
#include "printing/job_printer.h"
#include "printing/paper_choice.h"

namespace zovk {

void JobPrinter::SetPaperSizeByName() {
  // With no paper name, the printer keeps its own paper.
  if (JobPaperName.empty()) return;
  const std::vector<std::string> papers = printer_.PaperNames();
  for (const std::string& paper : papers) {
    if (paper == JobPaperName) {
      printer_.SetPaperName(JobPaperName);
      return;
    }
  }
  const std::string name = printer_.PrinterName();
  // "-p", not "-d": "-d" would also make the queue the user's default printer.
  const std::vector<std::string> lines =
      processes_.ReadToolOutput({"lpoptions", "-p", QueueName(name), "-l"});
  const PaperChoice choice = FindPaperChoice(lines, JobPaperName);
  const auto refuse = [&](const std::string& error) {
    ShowError("Printer Name: \"" + name + "\" - Error: " + error);
    Close();
  };
  switch (choice.kind) {
    case PaperChoice::Kind::kNoPageSizeLine:
      // With no PageSize line, the printer keeps its paper and the job goes on.
      return;
    case PaperChoice::Kind::kNotListed:
      refuse("Paper Size Name \"" + JobPaperName + "\" not supported.");
      return;
    case PaperChoice::Kind::kFound:
      try {
        // The lpoptions position may lie past the printer's list; it is raised with the list index
        // text and reported through the same refusal.
        if (choice.index < 0 || static_cast<size_t>(choice.index) >= papers.size()) {
          throw std::out_of_range(ListIndexError(choice.index));
        }
        printer_.SetPaperName(papers[static_cast<size_t>(choice.index)]);
      } catch (const std::exception& e) {
        refuse(e.what());
      }
      return;
  }
}

}  // namespace zovk
