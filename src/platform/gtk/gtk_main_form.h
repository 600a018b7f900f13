#pragma once

#include <gtk/gtk.h>

namespace zovk {

// The main window "Quillora Processor" as a toolkit window: 417 x 146, fixed size, white, the
// artwork `Image1` at 8,8 and the label `lblVersion` at 320,21. Built on the first call, which
// needs an initialised toolkit; never shown. The children are reachable by name through
// g_object_get_data(window, "Image1" / "lblVersion").
GtkWidget* MainForm();

}  // namespace zovk
