#include "entry/main_window.h"

#include <utility>

namespace zovk {

TfrmMain::TfrmMain(const Platform& platform, std::vector<std::string> args)
    : platform_(platform), args_(std::move(args)) {}

void TfrmMain::Close() { platform_.run.Terminate(); }

}  // namespace zovk
