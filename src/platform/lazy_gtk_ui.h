#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/run_state.h"
#include "platform/ui.h"

namespace zovk {

// The windows, loaded on first use: the GTK side (GtkUi and its windows) lives in the module
// "zovk4-gtk.so" beside the program (or in ../lib/zovk4/), so a run that shows nothing
// neither loads nor initialises the toolkit's libraries.
class LazyGtkUi : public Ui {
 public:
  explicit LazyGtkUi(const RunState& run) : run_(run) {}
  ~LazyGtkUi() override;

  void MessageBox(const std::string& caption, const std::string& text, MessageKind kind) override;
  void ShowErrorReportWindow(const std::string& report_text) override;
  std::optional<PrintDialogChoice> ShowPrintDialog() override;

 private:
  // Loads the module and creates its Ui; raises std::runtime_error when it cannot be loaded.
  Ui& Loaded();

  const RunState& run_;
  std::unique_ptr<Ui> ui_;
};

// Name of the module's factory: `Ui* zovk_create_gtk_ui(const RunState*)`.
inline constexpr char kGtkUiFactorySymbol[] = "zovk_create_gtk_ui";

}  // namespace zovk
