// The GTK print dialog: with the sandbox printers on a private X display, and ending at once
// once the main window was closed.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/gtk/gtk_ui.h"
#include "platform/posix_process.h"
#include "printing/job_printer.h"
#include "support/cups_sandbox.h"
#include "support/fakes.h"
#include "support/job_records.h"
#include "support/sandbox.h"

extern char** environ;

namespace zovk::testing {
namespace {

// The dialog driver, started beside the dialog; Wait returns its exit status.
class Driver {
 public:
  Driver(const std::string& mode, int copies, const std::string& out) {
    const std::string script = std::string(ZOVK_SOURCE_DIR) + "/tests/gui/print_dialog_driver.py";
    const std::string app = "zovk4";  // the toolkit's program name, which AT-SPI shows
    std::vector<std::string> argv{"python3", script, app, mode, std::to_string(copies), out};
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    if (::posix_spawnp(&pid_, "python3", nullptr, nullptr, p.data(), environ) != 0) pid_ = -1;
  }
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, 0) < 0) return -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      pid_ = -1;
    }
    return status_;
  }
  // Cancels the dialog should the driver end (or hang) without closing it, so a failing test
  // never waits for a user who is not there.
  void GuardDialog() {
    started_ = std::chrono::steady_clock::now();
    g_timeout_add(200, &Driver::Watch, this);
  }
  ~Driver() {
    if (watching_) g_source_remove_by_user_data(this);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

 private:
  static gboolean Watch(gpointer self_ptr) {
    auto* self = static_cast<Driver*>(self_ptr);
    self->watching_ = true;
    int status = 0;
    if (self->pid_ > 0 && ::waitpid(self->pid_, &status, WNOHANG) == self->pid_) {
      self->status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      self->pid_ = -1;
      self->ended_ = std::chrono::steady_clock::now();
    }
    const auto now = std::chrono::steady_clock::now();
    // The driver's last key may still be on its way when it ends: a busy machine can take long.
    const auto patience = std::chrono::milliseconds(kPatienceMs);
    const bool driver_gone = self->pid_ < 0 && now - self->ended_ > patience;
    if (!driver_gone && now - self->started_ < 3 * patience) return G_SOURCE_CONTINUE;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
      if (GTK_IS_DIALOG(w->data)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    }
    g_list_free(windows);
    self->watching_ = false;
    return G_SOURCE_REMOVE;
  }

  pid_t pid_ = -1;
  int status_ = -1;
  bool watching_ = false;
  std::chrono::steady_clock::time_point started_, ended_;
};

std::string ReadAll(const std::string& path) { return ReadFileText(path); }

TEST(PrintDialog, EndsAtOnceWithoutADisplayAfterTheMainWindowWasClosed) {
  // No display at all: the dialog must not even try to start the toolkit.
  const ScopedEnv no_display("DISPLAY", std::nullopt);
  FakePlatform fp;
  GtkUi ui(fp.run);
  JobPrinter form(ui, fp.printer, fp.pictures, fp.sockets, fp.processes, fp.run, fp.files);
  fp.run.Terminate();
  form.ProcessClientPrintJob(JobRecordBytes("data", 5));
  EXPECT_FALSE(form.PrinterChosenByDialog);
  EXPECT_TRUE(fp.processes.runs.empty());
}

class PrintDialogWindow : public ::testing::Test {
 protected:
  void StartSandbox() {
    cups_ = std::make_unique<CupsSandbox>();
    cups_->AddCaptureQueue("capture");
    cups_->AddCaptureQueue("office");
    cups_->SetDefault("capture");
    ::setenv("ZOVK_EXPECT_PRINTERS", "capture,office", 1);
    out_ = cups_->Dir() + "/dialog.json";
  }
  // The default printer becomes a PPD queue "laser".
  void AddDefaultPpdQueue() {
    cups_->AddPpdQueue("laser");
    cups_->SetDefault("laser");
    ::setenv("ZOVK_EXPECT_PRINTERS", "capture,laser,office", 1);
  }
  // Shows the dialog while the driver answers it as `mode` says.
  std::optional<PrintDialogChoice> ShowAnswered(GtkUi& ui, const std::string& mode, int copies) {
    Driver driver(mode, copies, out_);
    driver.GuardDialog();
    auto choice = ui.ShowPrintDialog();
    EXPECT_EQ(driver.Wait(), 0);
    return choice;
  }
  std::unique_ptr<CupsSandbox> cups_;
  std::string out_;
};

TEST_F(PrintDialogWindow, ListsTheSandboxPrintersAndCancels) {
  ZOVK_IN_X_SESSION();
  ZOVK_REQUIRE_CUPSD();
  StartSandbox();
  RunState run;
  GtkUi ui(run);
  EXPECT_FALSE(ShowAnswered(ui, "cancel", 1).has_value());
  const std::string listed = ReadAll(out_);
  EXPECT_NE(listed.find("\"capture\""), std::string::npos) << listed;
  EXPECT_NE(listed.find("\"office\""), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Print to File"), std::string::npos) << listed;
}

TEST_F(PrintDialogWindow, ConfirmedGivesTheChosenQueueAndCopies) {
  ZOVK_IN_X_SESSION();
  ZOVK_REQUIRE_CUPSD();
  StartSandbox();
  RunState run;
  GtkUi ui(run);
  const auto choice = ShowAnswered(ui, "print", 3);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->printer_name, "capture");
  EXPECT_EQ(choice->copies, 3);
}

TEST_F(PrintDialogWindow, ConfirmedGivesThePaperKeywordAndOrientationOfAPpdQueue) {
  ZOVK_IN_X_SESSION();
  ZOVK_REQUIRE_CUPSD();
  StartSandbox();
  AddDefaultPpdQueue();
  RunState run;
  GtkUi ui(run);
  const auto choice = ShowAnswered(ui, "print", 1);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->printer_name, "laser");
  EXPECT_EQ(choice->paper, "Letter") << "the PPD's default PageSize keyword, not its label";
  EXPECT_EQ(choice->orientation, Orientation::kPortrait);
}

TEST_F(PrintDialogWindow, PaperAndOrientationChosenOnThePageSetupTab) {
  ZOVK_IN_X_SESSION();
  ZOVK_REQUIRE_CUPSD();
  StartSandbox();
  AddDefaultPpdQueue();
  const struct {
    std::string label, orientation_label, keyword;
    Orientation orientation;
  } cases[] = {
      {"US Legal", "Landscape", "Legal", Orientation::kLandscape},
      {"Index Card 4\u00d76in", "Reverse landscape", "Index4x6", Orientation::kLandscape},
      {"A4", "Reverse portrait", "A4", Orientation::kPortrait},
  };
  RunState run;
  GtkUi ui(run);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto choice = ShowAnswered(ui, "page-setup:" + c.label + ":" + c.orientation_label, 1);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->printer_name, "laser");
    EXPECT_EQ(choice->paper, c.keyword);
    EXPECT_EQ(choice->orientation, c.orientation);
  }
}

TEST_F(PrintDialogWindow, ClosedMainWindowShowsNothing) {
  ZOVK_IN_X_SESSION();
  RunState run;
  run.Terminate();
  GtkUi ui(run);
  // A dialog that shows anyway is noted and cancelled, so the test fails instead of waiting.
  bool shown = false;
  const guint watch = g_timeout_add(
      50,
      [](gpointer seen) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w != nullptr; w = w->next) {
          if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
            *static_cast<bool*>(seen) = true;
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
          }
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
      },
      &shown);
  EXPECT_FALSE(ui.ShowPrintDialog().has_value());
  g_source_remove(watch);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace zovk::testing
