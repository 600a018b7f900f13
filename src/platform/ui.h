#pragma once

#include <optional>
#include <string>

#include "platform/printer.h"

namespace zovk {

enum class MessageKind { kError, kInformation };

struct PrintDialogChoice {
  std::string printer_name;  // as the printer object lists it
  int copies = 1;
  // Paper (PageSize choice keyword) and orientation chosen in the dialog; empty when unchanged.
  std::string paper;
  std::optional<Orientation> orientation;
};

// The windows of the program. Every call is modal and returns when the window is gone.
// Once the run is terminating (RunState), the error report window and the print dialog
// end at once as cancelled; message boxes still wait for the user.
class Ui {
 public:
  virtual ~Ui() = default;

  // A message box with one OK button and the icon of `kind`. Lines in `text` are separated
  // by CR LF (CR alone in the about text).
  virtual void MessageBox(const std::string& caption, const std::string& text, MessageKind kind) = 0;

  // The error report window ("Error Report - Quillora Processor") showing `report_text`.
  virtual void ShowErrorReportWindow(const std::string& report_text) = 0;

  // The print dialog. Empty when cancelled (or when the run is terminating).
  virtual std::optional<PrintDialogChoice> ShowPrintDialog() = 0;
};

}  // namespace zovk
