// Without a display the windows cannot show; the real binary writes what they would have shown
// to standard error, before the reason ("Cannot open display").
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/sandbox.h"
#include "support/tcp_listener.h"
#include "support/web_app.h"

namespace zovk::testing {
namespace {

// Runs the program with `argument` and no display; its standard error (and output).
std::string RunWithoutDisplay(const std::string& argument) {
  // Without the binary's path there is nothing to run: the failure is recorded and empty text
  // returned, so the caller's searches fail too.
  const char* binary = std::getenv("ZOVK_BINARY");
  if (binary == nullptr) {
    ADD_FAILURE() << "ZOVK_BINARY is not set (run through ctest)";
    return "";
  }
  ScratchDir dir("zovk-nodisplay");
  // Both display variables are taken away for the run, so neither X nor Wayland can be reached.
  ScopedEnv display("DISPLAY", std::nullopt);
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  ::setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);  // no stored proxy
  ChildProcess child;
  child.Start({binary, argument}, dir.path() + "/stderr.log");
  // The loop polls every 20 ms for up to 60 s; a run that outlasts this fails the check below, and
  // the log is read all the same.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (child.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_FALSE(child.Running()) << "the run did not end";
  return ReadFileText(dir.path() + "/stderr.log");
}

TEST(NoDisplay, AMessageBoxTextGoesToStandardErrorFirst) {
  // No listener is on this port, so fetching the job fails and the binary reaches its
  // connection-failure message.
  const std::string url = "http://127.0.0.1:" + std::to_string(TcpListener::ClosedPort()) + "/job";
  const std::string err = RunWithoutDisplay("quilloraiv:" + url);
  const std::string message = "zovk4: Quillora Error:\nUnable to connect to '" + url +
                              "'. The print job process was cancelled.\nError Description: ";
  const size_t at = err.find(message);
  ASSERT_NE(at, std::string::npos) << err;
  const size_t reason = err.find("Cannot open display");
  ASSERT_NE(reason, std::string::npos) << err;
  // The message must come before "Cannot open display" in the log, and its CR LF breaks must have
  // been written as LF.
  EXPECT_LT(at, reason) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos) << "CR LF is written as LF";
}

TEST(NoDisplay, TheAboutBoxLinesEndInNewlines) {
  // The box's lines are separated by bare CR; a terminal would show only the last of them.
  const std::string err = RunWithoutDisplay("-about");
  const std::string about = std::string("zovk4: About Quillora for Linux:\nQuillora for Linux\nVersion: ") +
                            ZOVK_VERSION +
                            "\n\nCopyright (C) The Quillora developers. All rights reserved.\n"
                            "Prints from web applications on this computer's printers.\n";
  // The about text must open the log exactly, with its CR separators turned into newlines, and the
  // display failure must come only after it.
  EXPECT_EQ(err.substr(0, about.size()), about) << err;
  EXPECT_NE(err.find("Cannot open display", about.size()), std::string::npos) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos) << err;
}

TEST(NoDisplay, AnErrorReportGoesToStandardErrorWithItsBody) {
  ZOVK_REQUIRE_TOOLS("python3", "openssl");
  WebApp app;
  app.SetAnswer(
      "/job",
      {.status = 404, .headers = {{"X-Why", "gone"}}, .body = "no such job\r\nsecond line\rthird line"});
  const std::string url = app.Url("http", "/job");
  const std::string err = RunWithoutDisplay("quilloraiv:" + url);
  EXPECT_NE(err.find("zovk4: Error Report - Quillora Processor:\nQuillora Error: The URL " + url +
                     " is not valid (Status Code: 404). The print job process was cancelled.\n"),
            std::string::npos)
      << err;
  // The response's own headers are part of the report too.
  EXPECT_NE(err.find("X-Why: gone"), std::string::npos) << err;
  EXPECT_NE(err.find("Content received from that URL:\n\nno such job\nsecond line\nthird line\n"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace zovk::testing
