#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/ui.h"

namespace zovk {

// The most copies a web page may ask for one file.
inline constexpr int kMaxCopies = 9999;

// The refusal of a copies count above kMaxCopies; empty for any other count.
std::optional<std::string> TooManyCopiesMessage(int copies);

// The refusal of a print command without a queue (no printer is installed); empty for any queue
// name. "lpr -P" with nothing after it would take the next argument, the file, for the queue.
std::optional<std::string> NoQueueMessage(std::string_view queue);

// Runs a print command ("lpr ..."). When it cannot start or exits non-zero, shows one error box
// with the tool's own error text and returns false.
bool RunPrintCommand(ProcessRunner& processes, Ui& ui, const std::vector<std::string>& argv);

}  // namespace zovk
