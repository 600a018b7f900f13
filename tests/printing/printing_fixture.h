#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "printing/job_printer.h"
#include "support/fakes.h"
#include "support/job_records.h"
#include "support/sandbox.h"

namespace zovk::testing {

// A main window on fakes, with three installed printers (the first is the default) and a
// private temporary directory.
class PrintingTest : public ::testing::Test {
 protected:
  PrintingTest() { fp.printer = FakePrinter({"Office Laser", "Front Desk", "B\xC3\xBCro"}); }

  // The argument vectors of every program run, in order.
  const std::vector<std::vector<std::string>>& Runs() const { return fp.processes.runs; }
  std::vector<std::string> MessageTexts() const { return fp.ui.Texts(); }
  static std::string ReadFile(const std::string& path) { return ReadFileText(path); }
  // The lpr argument vector for a raw job on `queue`, with the file it printed.
  static std::vector<std::string> Lpr(int copies, const std::string& queue, const std::string& path) {
    return {"lpr", "-#" + std::to_string(copies), "-P" + queue, "-o", "raw", path};
  }

  ScratchDir scratch_{"zovk-printing"};
  ScopedEnv temp_env_{"TEMP", scratch_.path()};
  FakePlatform fp;
  JobPrinter form{fp.ui, fp.printer, fp.pictures, fp.sockets, fp.processes, fp.run, fp.files};
  // The run's job directory, inside the private temporary directory.
  std::string temp_dir_ = fp.files.Directory();
};

}  // namespace zovk::testing
