#pragma once

#include "platform/run_state.h"
#include "platform/ui.h"

namespace zovk {

// Ui on GTK 3. GTK is initialised on the first window only, so a run that shows nothing
// needs no display.
class GtkUi : public Ui {
 public:
  explicit GtkUi(const RunState& run) : run_(run) {}

  void MessageBox(const std::string& caption, const std::string& text, MessageKind kind) override;  // gtk_ui.cpp
  void ShowErrorReportWindow(const std::string& report_text) override;  // gtk_error_report.cpp
  std::optional<PrintDialogChoice> ShowPrintDialog() override;          // gtk_print_dialog.cpp

  // Initialises GTK once; raises std::runtime_error when no display can be opened.
  static void EnsureGtk();  // gtk_ui.cpp

 private:
  const RunState& run_;
};

}  // namespace zovk
