// The window module that LazyGtkUi loads on the first window of a run.
#include "platform/gtk/gtk_ui.h"

extern "C" __attribute__((visibility("default"))) zovk::Ui* zovk_create_gtk_ui(const zovk::RunState* run) {
  return new zovk::GtkUi(*run);
}
