/*
 * Runs the about box and URL-scheme registration through TfrmMain on a fake platform. The fake
 * records messages, launched commands and their results. Each test also checks that the run ends
 * by terminating.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entry/main_window.h"
#include "entry/program_main.h"
#include "support/fakes.h"

namespace zovk {
namespace {

using Argv = std::vector<std::string>;

// The four commands registration must launch, in this order, each as its own argument vector.
const std::vector<Argv> kRegistration = {
    {"gconftool-2", "-t", "string", "-s", "/desktop/gnome/url-handlers/quilloraiv/command",
     "/usr/bin/zovk4 %s"},
    {"gconftool-2", "-t", "bool", "-s", "/desktop/gnome/url-handlers/quilloraiv/needs_terminal", "false"},
    {"gconftool-2", "-t", "bool", "-s", "/desktop/gnome/url-handlers/quilloraiv/enabled", "true"},
    {"update-desktop-database"},
};

TEST(AboutBox, CaptionIconAndText) {
  testing::FakePlatform fake;
  TfrmMain main(fake.platform(), {"-about", "-proxyHost:h"});
  main.FormShow();
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  const auto& m = fake.ui.messages[0];
  EXPECT_EQ(m.caption, "About Quillora for Linux");
  EXPECT_EQ(m.kind, MessageKind::kInformation);
  // The header's lines end in CR alone; the doubled CR leaves an empty line before the notice.
  const std::string head = "Quillora for Linux\rVersion: 4.0.18.601\r\r";
  ASSERT_EQ(m.text.substr(0, head.size()), head);
  const std::string notice = m.text.substr(head.size());
  // Two lines of rights notice, separated by CR alone.
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\r'), 1);
  EXPECT_EQ(notice.find('\n'), std::string::npos);
  EXPECT_NE(notice.back(), '\r');
  EXPECT_TRUE(fake.run.Terminating());
}

TEST(UrlScheme, RegistersWithArgumentVectors) {
  testing::FakePlatform fake;
  TfrmMain main(fake.platform(), {"-regProtocol"});
  main.FormShow();
  EXPECT_EQ(fake.processes.runs, kRegistration);
  EXPECT_TRUE(fake.ui.messages.empty());
  EXPECT_TRUE(fake.run.Terminating());
}

TEST(UrlScheme, FailingFirstCommandShowsTheErrorAndStops) {
  testing::FakePlatform fake;
  // A nonzero result for the first command stops registration there and brings up the error box.
  fake.processes.run_results = {127};
  TfrmMain main(fake.platform(), {"-regProtocol"});
  main.FormShow();
  EXPECT_EQ(fake.processes.runs, std::vector<Argv>{kRegistration[0]});
  ASSERT_EQ(fake.ui.messages.size(), 1u);
  EXPECT_EQ(fake.ui.messages[0].caption, "ZOVK Error");
  EXPECT_EQ(fake.ui.messages[0].text,
            "ZOVK could not register quilloraiv protocol. gconftool-2 utility is required.");
  EXPECT_EQ(fake.ui.messages[0].kind, MessageKind::kError);
  EXPECT_TRUE(fake.run.Terminating());
}

TEST(UrlScheme, LaterFailuresPassSilently) {
  testing::FakePlatform fake;
  // Results go to launched commands in order, so only the first registration's later commands get
  // failures. Neither registration shows a message.
  fake.processes.run_results = {0, 1, 1, 127};
  TfrmMain main(fake.platform(), {"-regProtocol"});
  main.RegisterUrlScheme();
  main.RegisterUrlScheme();  // a second registration writes the same keys again
  // Eight runs mean both registrations launched all four commands.
  EXPECT_EQ(fake.processes.runs.size(), 8u);
  EXPECT_EQ(std::vector<Argv>(fake.processes.runs.begin() + 4, fake.processes.runs.end()), kRegistration);
  EXPECT_TRUE(fake.ui.messages.empty());
}

TEST(ProgramMain, NormalRunsExitZero) {
  // An unknown argument such as "nothing" also exits with 0.
  for (const Argv& args : {Argv{}, Argv{"-about"}, Argv{"-regProtocol"}, Argv{"nothing"}}) {
    testing::FakePlatform fake;
    EXPECT_EQ(ProgramMain(fake.platform(), args), 0);
    EXPECT_TRUE(fake.run.Terminating());
  }
}

}  // namespace
}  // namespace zovk
