#pragma once

namespace zovk {

// The run's termination mark. Closing the main window sets it; the toolkit's modal windows
// (error report, print dialog) look at it and end at once as cancelled once it is set.
// It lives outside the toolkit so that a run that never shows a window needs no display.
class RunState {
 public:
  void Terminate() { terminating_ = true; }
  bool Terminating() const { return terminating_; }

 private:
  bool terminating_ = false;
};

}  // namespace zovk
