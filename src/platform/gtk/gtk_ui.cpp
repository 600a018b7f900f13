#include "platform/gtk/gtk_ui.h"

#include <gtk/gtk.h>

#include <stdexcept>
#include <string>

#include "app_texts.h"
#include "platform/glib_resource.h"
#include "platform/gtk/gtk_main_form.h"

namespace zovk {

namespace {

// CR LF and a lone CR become LF, which is the line break GTK labels know; bytes that are no
// UTF-8 are replaced so that the label still shows the rest.
std::string ToLabelText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  const GCharPtr valid(g_utf8_make_valid(out.data(), static_cast<gssize>(out.size())));
  return valid.get();
}

void DrainEvents() {
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace

void GtkUi::EnsureGtk() {
  static bool initialised = false;
  if (initialised) return;
  if (g_get_prgname() == nullptr) g_set_prgname("zovk4");
  if (g_get_application_name() == nullptr || g_strcmp0(g_get_application_name(), AppTitle) != 0) {
    g_set_application_name(AppTitle);
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    throw std::runtime_error(std::string("Cannot open display: ") +
                             (display ? display : "(DISPLAY not set)"));
  }
  initialised = true;
  // The main window exists as a toolkit window once the toolkit runs; it is never shown.
  MainForm();
}

void GtkUi::MessageBox(const std::string& caption, const std::string& text, MessageKind kind) {
  // Message boxes wait for the user even when the run is terminating.
  EnsureGtk();
  const bool error = kind == MessageKind::kError;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                             GTK_BUTTONS_OK, "%s", ToLabelText(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ToLabelText(caption).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // GTK 3 draws no icon for the message kind by itself.
  GtkWidget* icon =
      gtk_image_new_from_icon_name(error ? "dialog-error" : "dialog-information", GTK_ICON_SIZE_DIALOG);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
  gtk_widget_show(icon);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  DrainEvents();
}

}  // namespace zovk
