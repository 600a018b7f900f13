/*
 * Shows an error report in a fixed-size, modal, always-on-top window whose icons are decoded from
 * embedded PNG data, and blocks until the user closes it. The text goes into a read-only wrapping
 * text view. A private GMainLoop runs until the delete-event handler quits it. After that the
 * window is hidden and destroyed, and pending events are drained. When the run is already
 * terminating, the window is only shown and its pending events processed, with no wait.
 */
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "app_texts.h"
#include "platform/glib_resource.h"
#include "platform/gtk/gtk_ui.h"
#include "resources.h"

namespace zovk {
namespace {

constexpr int kWidth = 564;
constexpr int kHeight = 305;

// The window icon in its seven sizes, largest first.
GList* IconList() {
  const struct {
    const unsigned char* data;
    unsigned long size;
  } images[] = {
      {zovk_res_error_report_icon_256_png, zovk_res_error_report_icon_256_png_size},
      {zovk_res_error_report_icon_128_png, zovk_res_error_report_icon_128_png_size},
      {zovk_res_error_report_icon_64_png, zovk_res_error_report_icon_64_png_size},
      {zovk_res_error_report_icon_48_png, zovk_res_error_report_icon_48_png_size},
      {zovk_res_error_report_icon_32_png, zovk_res_error_report_icon_32_png_size},
      {zovk_res_error_report_icon_24_png, zovk_res_error_report_icon_24_png_size},
      {zovk_res_error_report_icon_16_png, zovk_res_error_report_icon_16_png_size},
  };
  // Images that fail to decode are skipped, so the list can hold fewer than seven entries or be
  // nullptr.
  GList* icons = nullptr;
  for (const auto& image : images) {
    GObjectPtr<GInputStream> stream(
        g_memory_input_stream_new_from_data(image.data, static_cast<gssize>(image.size), nullptr));
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr)) {
      // The list takes over the reference from the decode; the caller's g_list_free_full releases
      // it.
      icons = g_list_append(icons, pixbuf);
    }
  }
  return icons;
}

// Quits the loop passed as user data. Returning TRUE stops the default handling, which would
// destroy the window.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return TRUE;  // hidden and destroyed by the caller
}

}  // namespace

void GtkUi::ShowErrorReportWindow(const std::string& report_text) {
  EnsureGtk();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Sinking the floating reference gives owner a full one, so the window object lives until owner
  // goes out of scope, even after gtk_widget_destroy.
  g_object_ref_sink(window);
  GObjectPtr<GtkWidget> owner(window);
  GtkWindow* form = GTK_WINDOW(window);
  gtk_window_set_title(form, ErrorReportTitle);
  gtk_window_set_default_size(form, kWidth, kHeight);
  gtk_window_set_resizable(form, FALSE);
  gtk_window_set_keep_above(form, TRUE);
  gtk_window_set_position(form, GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(form, FALSE);
  gtk_window_set_modal(form, TRUE);
  GList* icons = IconList();
  gtk_window_set_icon_list(form, icons);
  // gtk_window_set_icon_list keeps its own references, so the list and its pixbufs are released
  // right away.
  g_list_free_full(icons, g_object_unref);

  // Read-only text filling the window; no scroll bars, long lines wrap.
  GtkWidget* frame = gtk_scrolled_window_new(nullptr, nullptr);
  // NEVER horizontally makes the text wrap to the width; EXTERNAL vertically shows no bar.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(frame), GTK_SHADOW_IN);
  gtk_widget_set_size_request(frame, kWidth, kHeight);
  GtkWidget* memo = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(memo), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(memo), GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(memo), 3);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(memo), 3);
  gtk_text_view_set_top_margin(GTK_TEXT_VIEW(memo), 2);
  // The body is whatever the server sent: the text view takes valid UTF-8 only.
  GCharPtr text(g_utf8_make_valid(report_text.data(), static_cast<gssize>(report_text.size())));
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo)), text.get(), -1);
  gtk_container_add(GTK_CONTAINER(frame), memo);
  gtk_container_add(GTK_CONTAINER(window), frame);
  gtk_widget_grab_focus(memo);

  // A close button only: no minimise or maximise.
  gtk_widget_realize(window);
  // The GdkWindow these functions apply to exists only after the realize call above.
  gdk_window_set_functions(gtk_widget_get_window(window),
                           static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));

  GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), loop.get());
  gtk_widget_show_all(window);
  if (run_.Terminating()) {
    // The run is ending: the window closes at once as if the user had closed it.
    while (gtk_events_pending()) gtk_main_iteration();
  } else {
    g_main_loop_run(loop.get());
  }
  gtk_widget_hide(window);
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace zovk
