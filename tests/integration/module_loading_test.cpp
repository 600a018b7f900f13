// The drawing libraries stay out of runs that draw nothing: the real binary printing raw data
// through lpr, watched by the dynamic loader (LD_DEBUG=files lists every object it loads).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "integration/canvas_fixture.h"
#include "platform/posix_process.h"
#include "support/cups_sandbox.h"
#include "support/job_records.h"
#include "support/sandbox.h"
#include "support/web_app.h"

namespace zovk::testing {
namespace {

TEST(ModuleLoading, RawPrintingRunLoadsNoDrawingLibrary) {
  ZOVK_REQUIRE_CUPSD();
  ZOVK_REQUIRE_TOOLS("python3", "openssl");
  const char* binary = std::getenv("ZOVK_BINARY");
  ASSERT_NE(binary, nullptr) << "ZOVK_BINARY is not set (run through ctest)";
  CupsSandbox cups;
  cups.AddCaptureQueue("capture");
  cups.SetDefault("capture");
  WebApp app;
  ScratchDir temp("zovk-loads");
  app.SetAnswer("/job", {.body = SingleJobContainer(JobRecordBytes("PCC=1|raw bytes", 0))});

  const std::string trace = temp.path() + "/ld";
  ::setenv("TEMP", temp.path().c_str(), 1);
  ::unsetenv("DISPLAY");
  ::setenv("LD_DEBUG", "files", 1);
  ::setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
  PosixProcessRunner runner;
  const int status = runner.Run({binary, "quilloraiv:" + app.Url("http", "/job")});
  ::unsetenv("LD_DEBUG");
  ::unsetenv("LD_DEBUG_OUTPUT");
  ::unsetenv("TEMP");
  ASSERT_EQ(status, 0);
  const auto ids = cups.JobIds("capture");
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(cups.WaitForCapture("capture", ids[0]).bytes, "raw bytes");

  // One trace file per process: zovk4 and the lpr it ran.
  std::string loaded;
  int traces = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    if (entry.path().filename().string().starts_with("ld.")) {
      loaded += ReadFile(entry.path());
      ++traces;
    }
  }
  EXPECT_GE(traces, 2);
  EXPECT_NE(loaded.find("libcups.so"), std::string::npos) << "the trace lists what was loaded";
  for (const char* library : {"libcairo", "libpango", "libgdk_pixbuf", "zovk4-canvas.so", "zovk4-gtk.so"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " was loaded";
  }
}

}  // namespace
}  // namespace zovk::testing
