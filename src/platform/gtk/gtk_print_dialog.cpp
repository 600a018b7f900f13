#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "platform/gtk/gtk_ui.h"

namespace zovk {

std::optional<PrintDialogChoice> GtkUi::ShowPrintDialog() {
  // After the main window was closed the dialog ends as cancelled without being shown.
  if (run_.Terminating()) return std::nullopt;
  EnsureGtk();

  // Only CUPS queues: the printer object knows no "Print to File" or "lpr" pseudo-printers.
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "cups", nullptr);

  GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  // Paper and orientation are chosen in the dialog itself and read back from its page setup.
  gtk_print_unix_dialog_set_embed_page_setup(print_dialog, TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));

  std::optional<PrintDialogChoice> choice;
  if (response == GTK_RESPONSE_OK) {
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog);
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print_dialog);
    if (printer != nullptr) {
      choice = PrintDialogChoice{gtk_printer_get_name(printer), gtk_print_settings_get_n_copies(settings), "",
                                 std::nullopt};
      // The paper and orientation of the dialog's page setup; a paper without a PPD name (one
      // GTK offers itself) is no PageSize choice and changes nothing.
      if (GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(print_dialog)) {
        GtkPaperSize* paper = gtk_page_setup_get_paper_size(setup);
        const gchar* ppd_name = paper ? gtk_paper_size_get_ppd_name(paper) : nullptr;
        if (ppd_name) choice->paper = ppd_name;
        const GtkPageOrientation orientation = gtk_page_setup_get_orientation(setup);
        choice->orientation = (orientation == GTK_PAGE_ORIENTATION_LANDSCAPE ||
                               orientation == GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE)
                                  ? Orientation::kLandscape
                                  : Orientation::kPortrait;
      }
    }
    g_object_unref(settings);
  }
  gtk_widget_destroy(dialog);
  // Let the window go away before the job runs.
  while (gtk_events_pending()) gtk_main_iteration();
  return choice;
}

}  // namespace zovk
