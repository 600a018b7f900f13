#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/ui.h"

namespace zovk {

// The most copies a web page may ask for one file.
inline constexpr int kMaxCopies = 9999;

// The refusal of a copies count above kMaxCopies; empty for any other count.
std::optional<std::string> TooManyCopiesMessage(int copies);

// Runs a print command ("lpr ..."). When it cannot start or exits non-zero, shows one error box
// with the tool's own error text and returns false.
bool RunPrintCommand(ProcessRunner& processes, Ui& ui, const std::vector<std::string>& argv);

}  // namespace zovk
