#include "platform/lazy_gtk_ui.h"

#include <stdexcept>

#include "platform/module_loader.h"

namespace zovk {
namespace {

using Factory = Ui* (*)(const RunState*);

Factory LoadFactory() {
  try {
    return reinterpret_cast<Factory>(LoadModuleSymbol("zovk4-gtk.so", kGtkUiFactorySymbol));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("Unable to load the window module: ") + e.what());
  }
}

}  // namespace

LazyGtkUi::~LazyGtkUi() = default;

Ui& LazyGtkUi::Loaded() {
  if (!ui_) {
    static const Factory factory = LoadFactory();
    ui_.reset(factory(&run_));
  }
  return *ui_;
}

void LazyGtkUi::MessageBox(const std::string& caption, const std::string& text, MessageKind kind) {
  Loaded().MessageBox(caption, text, kind);
}

void LazyGtkUi::ShowErrorReportWindow(const std::string& report_text) {
  Loaded().ShowErrorReportWindow(report_text);
}

std::optional<PrintDialogChoice> LazyGtkUi::ShowPrintDialog() {
  // A terminating run cancels the dialog at once; no need to load the toolkit for that.
  if (run_.Terminating()) return std::nullopt;
  return Loaded().ShowPrintDialog();
}

}  // namespace zovk
