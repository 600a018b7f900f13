#pragma once

#include <string>
#include <vector>

#include "entry/main_window.h"

namespace zovk {

// Start-up: creates the main window and runs its dispatcher. An exception that leaves the
// dispatcher is shown in a message box and the run ends with a non-zero status; 0 otherwise.
int ProgramMain(const Platform& platform, std::vector<std::string> args);

}  // namespace zovk
