#include "platform/lazy_gtk_ui.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "app_texts.h"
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

// What a window would have shown, on standard error. A terminal takes a bare CR for a return to
// the start of the line, so CR LF and CR alone both end a line as LF there.
void WriteToStandardError(const std::string& caption, const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  std::string out = "zovk4: " + caption + ":" + (lines.find('\n') == std::string::npos ? " " : "\n") + lines;
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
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

// When the window cannot be shown (no display, no module), its text goes to standard error
// before the failure passes on, so the user's message is never lost.
void LazyGtkUi::MessageBox(const std::string& caption, const std::string& text, MessageKind kind) {
  try {
    Loaded().MessageBox(caption, text, kind);
  } catch (...) {
    WriteToStandardError(caption, text);
    throw;
  }
}

void LazyGtkUi::ShowErrorReportWindow(const std::string& report_text) {
  try {
    Loaded().ShowErrorReportWindow(report_text);
  } catch (...) {
    WriteToStandardError(ErrorReportTitle, report_text);
    throw;
  }
}

std::optional<PrintDialogChoice> LazyGtkUi::ShowPrintDialog() {
  // A terminating run cancels the dialog at once; no need to load the toolkit for that.
  if (run_.Terminating()) return std::nullopt;
  return Loaded().ShowPrintDialog();
}

}  // namespace zovk
