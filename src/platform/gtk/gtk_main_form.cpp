/*
 * Builds the main window once: a fixed-size white toplevel holding the embedded PNG artwork and
 * the version label at fixed positions. MainForm keeps it in a function-local static, so later
 * calls return the same widget. Only the contents are made visible. The children are attached to
 * the window as object data under their names.
 */
#include "platform/gtk/gtk_main_form.h"

#include <stdexcept>

#include "app_texts.h"
#include "platform/glib_resource.h"
#include "resources.h"

namespace zovk {

namespace {

GdkPixbuf* LoadArtwork() {
  const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  GError* raw_error = nullptr;
  // A null loader short-circuits past write and close and leaves raw_error null, which leads to
  // the "no PNG loader" message.
  const bool loaded = loader != nullptr &&
                      gdk_pixbuf_loader_write(loader.get(), zovk_res_main_artwork_png,
                                              zovk_res_main_artwork_png_size, &raw_error) &&
                      gdk_pixbuf_loader_close(loader.get(), &raw_error);
  // The owner is taken after both calls, so an error set by either one is freed on every path,
  // including the throw.
  const GErrorPtr error(raw_error);
  if (!loaded) {
    throw std::runtime_error(std::string("Cannot load the main window artwork: ") +
                             (error ? error->message : "no PNG loader"));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader owns the pixbuf it returns; this extra reference keeps it alive after loader is
  // released, and the caller must unref it.
  g_object_ref(pixbuf);
  return pixbuf;
}

void ApplyCss(GtkWidget* widget, const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context keeps its own reference to the provider, so this one is dropped.
  g_object_unref(provider);
}

GtkWidget* BuildMainForm() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quillora Processor");
  gtk_window_set_default_size(GTK_WINDOW(window), 417, 146);
  gtk_widget_set_size_request(window, 417, 146);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), 949, 407);
  gtk_widget_set_name(window, "frmMain");
  ApplyCss(window, "#frmMain { background-color: #ffffff; }");

  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);

  GdkPixbuf* artwork = LoadArtwork();
  GtkWidget* image = gtk_image_new_from_pixbuf(artwork);
  // The image widget takes its own reference, so the one from LoadArtwork is released.
  g_object_unref(artwork);
  gtk_widget_set_name(image, "Image1");
  gtk_fixed_put(GTK_FIXED(fixed), image, 8, 8);

  GtkWidget* label = gtk_label_new(AppVersion);
  gtk_widget_set_name(label, "lblVersion");
  gtk_widget_set_size_request(label, 62, 19);
  ApplyCss(label, "#lblVersion { font-family: Arial; font-size: 16px; }");
  gtk_fixed_put(GTK_FIXED(fixed), label, 320, 21);

  g_object_set_data(G_OBJECT(window), "Image1", image);
  g_object_set_data(G_OBJECT(window), "lblVersion", label);
  gtk_widget_show_all(fixed);
  return window;
}

}  // namespace

GtkWidget* MainForm() {
  static GtkWidget* form = BuildMainForm();
  return form;
}

}  // namespace zovk
