/*
 * Checks the GTK main window once GTK is up in an X session. MainForm returns the same window on
 * each call. The window is hidden, cannot be resized, has its title and a default size of 417 x
 * 146, and holds a 400 x 130 picture and a version label. The form exposes the picture and the
 * label as object data under "Image1" and "lblVersion", and both sit in a fixed container at set
 * coordinates.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/gtk/gtk_main_form.h"
#include "platform/gtk/gtk_ui.h"
#include "support/sandbox.h"

namespace zovk {
namespace {

TEST(GtkMainForm, BuiltHiddenWithArtworkAndVersion) {
  ZOVK_IN_X_SESSION();
  GtkUi::EnsureGtk();
  GtkWidget* form = MainForm();
  ASSERT_EQ(form, MainForm());
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(form)), "Quillora Processor");
  EXPECT_FALSE(gtk_widget_get_visible(form));
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(form)));
  int w = 0, h = 0;
  gtk_window_get_default_size(GTK_WINDOW(form), &w, &h);
  EXPECT_EQ(w, 417);
  EXPECT_EQ(h, 146);

  auto* image = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(form), "Image1"));
  auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(form), "lblVersion"));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(label, nullptr);
  GdkPixbuf* artwork = gtk_image_get_pixbuf(GTK_IMAGE(image));
  ASSERT_NE(artwork, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(artwork), 400);
  EXPECT_EQ(gdk_pixbuf_get_height(artwork), 130);
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "4.0.18.601");

  int x = -1, y = -1;
  GtkWidget* fixed = gtk_widget_get_parent(label);
  // The x and y child properties of the label's parent container give each widget's position in
  // it.
  gtk_container_child_get(GTK_CONTAINER(fixed), label, "x", &x, "y", &y, nullptr);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 21);
  gtk_container_child_get(GTK_CONTAINER(fixed), image, "x", &x, "y", &y, nullptr);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 8);
}

}  // namespace
}  // namespace zovk
