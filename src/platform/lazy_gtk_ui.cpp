#include "platform/lazy_gtk_ui.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zovk {
namespace {

using Factory = Ui* (*)(const RunState*);

constexpr char kErrorReportCaption[] = "Error Report - Quillora Processor";

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return ".";
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

Factory LoadFactory() {
  const std::string dir = ProgramDirectory();
  std::string errors;
  for (const std::string& path : {dir + "/zovk4-gtk.so", dir + "/../lib/zovk4/zovk4-gtk.so"}) {
    // Never unloaded: the toolkit cannot be torn down within a process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      errors += std::string(errors.empty() ? "" : "; ") + (why ? why : path);
      continue;
    }
    if (auto* factory = reinterpret_cast<Factory>(::dlsym(handle, kGtkUiFactorySymbol))) return factory;
    errors += (errors.empty() ? "" : "; ") + path + ": no " + kGtkUiFactorySymbol;
  }
  throw std::runtime_error("Unable to load the window module: " + errors);
}

// What a window would have shown, on standard error, with line breaks as LF.
void WriteToStandardError(const std::string& caption, const std::string& text) {
  std::string out = "zovk4: " + caption + ":" + (text.find('\n') == std::string::npos ? " " : "\n");
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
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
    WriteToStandardError(kErrorReportCaption, report_text);
    throw;
  }
}

std::optional<PrintDialogChoice> LazyGtkUi::ShowPrintDialog() {
  // A terminating run cancels the dialog at once; no need to load the toolkit for that.
  if (run_.Terminating()) return std::nullopt;
  return Loaded().ShowPrintDialog();
}

}  // namespace zovk
