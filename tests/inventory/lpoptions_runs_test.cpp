/*
 * Checks that LpoptionsRuns and GetPrintersInfoBase64 give the same result when the runner allows
 * reads side by side. The text must match a one-by-one run byte for byte, with the same printer
 * selections. ConcurrentRunner delays each queue so that later queues finish first, tracks how
 * many reads overlap and records every argv under a mutex. Script fills the outputs of both
 * lpoptions commands per queue. The tests cover result order, the first failing printer in list
 * order winning, and a runner that is not thread-safe being called lazily, one queue at a time.
 */
#include "inventory/lpoptions_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "inventory/printer_inventory.h"
#include "platform/base64.h"
#include "support/base64_decode.h"
#include "support/fakes.h"

namespace zovk {
namespace {

using testing::DecodeBase64;

using Lines = std::vector<std::string>;

// Answers like FakeProcessRunner, from any thread; a run takes longer the earlier its queue
// comes, so that runs side by side finish in the reverse order.
class ConcurrentRunner : public ProcessRunner {
 public:
  CommandResult RunCommand(const std::vector<std::string>&) override { return {}; }
  CommandResult RunOffline(const std::vector<std::string>&) override { return {}; }
  // running_ counts the reads in progress. The compare-exchange loop raises peak_ to that count
  // only when the count is larger; a failed exchange reloads seen, so the loop ends once peak_ is
  // at least now.
  std::vector<std::string> ReadToolOutput(const std::vector<std::string>& argv) override {
    const int now = ++running_;
    int seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
    // argv[2] is the queue name in both lpoptions forms; a queue with no delay entry sleeps 1 ms.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(delay_ms.count(argv[2]) ? delay_ms.at(argv[2]) : 1));
    // The decrement comes before the lock, so time spent waiting on mu_ is not counted as overlap.
    --running_;
    std::lock_guard<std::mutex> lock(mu_);
    runs.push_back(argv);
    // The run is recorded before the throw, so a failing run still appears in runs.
    if (argv[2] == failing_queue) throw ProcessError("Failed to execute \"lpoptions\"");
    const auto it = outputs.find(testing::FakeProcessRunner::Join(argv));
    return it == outputs.end() ? Lines{} : it->second;
  }
  // Answers true, which lets the code under test run queues side by side.
  bool ConcurrentReadsSafe() const override { return true; }
  int Peak() const { return peak_.load(); }

  std::map<std::string, Lines> outputs;
  std::map<std::string, int> delay_ms;
  std::string failing_queue;
  std::vector<std::vector<std::string>> runs;

 private:
  std::mutex mu_;
  std::atomic<int> running_{0};
  std::atomic<int> peak_{0};
};

// Gives queue qi one PageSize and one InputSlot line plus an attribute line whose printer-state is
// 5 when i is a multiple of 3 and 3 otherwise: q0 and q3 get 5, q1 gets 3.
template <typename Runner>
void Script(Runner& runner, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string q = "q" + std::to_string(i);
    runner.outputs[testing::FakeProcessRunner::Join({"lpoptions", "-p", q, "-l"})] = {
        "PageSize/Size: *A4 L" + std::to_string(i), "InputSlot/Tray: T" + std::to_string(i)};
    runner.outputs[testing::FakeProcessRunner::Join({"lpoptions", "-p", q})] = {
        "device-uri=socket://10.0.0." + std::to_string(i) + " printer-state=" + (i % 3 ? "3" : "5")};
  }
}

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("q" + std::to_string(i));
  return names;
}

TEST(LpoptionsRuns, SideBySideRunsGiveTheSameTextInPrinterOrder) {
  constexpr int kPrinters = 12;
  testing::FakePrinter one_by_one_printer(Names(kPrinters));
  testing::FakeProcessRunner one_by_one;
  Script(one_by_one, kPrinters);
  const std::string want = DecodeBase64(GetPrintersInfoBase64(one_by_one_printer, one_by_one));

  testing::FakePrinter printer(Names(kPrinters));
  ConcurrentRunner runner;
  Script(runner, kPrinters);
  // Delays fall from 5*(12-0)=60 ms for q0 to 5 ms for q11, so runs side by side finish in reverse
  // printer order.
  for (int i = 0; i < kPrinters; ++i) runner.delay_ms["q" + std::to_string(i)] = 5 * (kPrinters - i);
  EXPECT_EQ(DecodeBase64(GetPrintersInfoBase64(printer, runner)), want);
  // Each printer gets two runs: the -l option listing and the attribute listing.
  EXPECT_EQ(runner.runs.size(), 2u * kPrinters);
  EXPECT_EQ(printer.selections, one_by_one_printer.selections);
  // Overlap is only required when the machine reports more than one hardware thread.
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(runner.Peak(), 1) << "the runs went one by one";
  }
  // The peak may not exceed the hardware thread count, or 1 where hardware_concurrency reports 0.
  EXPECT_LE(runner.Peak(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

// The first failing printer in list order names the error entry, whichever run ended first.
TEST(LpoptionsRuns, FailureOfAnEarlierPrinterWinsOverLaterOnes) {
  constexpr int kPrinters = 6;
  testing::FakePrinter printer(Names(kPrinters));
  ConcurrentRunner runner;
  Script(runner, kPrinters);
  runner.failing_queue = "q2";
  // q2 fails after 60 ms, while the other queues finish in about 1 ms.
  runner.delay_ms["q2"] = 60;
  // q4's empty attribute output would also produce an error entry, yet q2 is the one named because
  // it comes first in the list.
  runner.outputs.erase(testing::FakeProcessRunner::Join({"lpoptions", "-p", "q4"}));  // empty output
  EXPECT_EQ(DecodeBase64(GetPrintersInfoBase64(printer, runner)),
            "[{\"Error\":\"Printer Name: q2 - Error: Failed to execute \\\"lpoptions\\\"\"}]");
  // The failing printer, index 2, stays selected.
  EXPECT_EQ(printer.PrinterIndex(), 2);
}

TEST(LpoptionsRuns, ARunnerThatIsNotThreadSafeIsCalledInOrderOnDemand) {
  testing::FakeProcessRunner runner;
  Script(runner, 3);
  // Construction runs nothing. Get(i) runs both commands of queue i, options first, and only when
  // asked, so q1 runs after q0 and q2 never runs.
  LpoptionsRuns runs(runner, {"q0", "q1", "q2"});
  EXPECT_TRUE(runner.runs.empty());
  EXPECT_EQ(runs.Get(0).attribute_lines, Lines{"device-uri=socket://10.0.0.0 printer-state=5"});
  EXPECT_EQ(runs.Get(1).option_lines, (Lines{"PageSize/Size: *A4 L1", "InputSlot/Tray: T1"}));
  EXPECT_EQ(runner.runs, (std::vector<Lines>{{"lpoptions", "-p", "q0", "-l"},
                                             {"lpoptions", "-p", "q0"},
                                             {"lpoptions", "-p", "q1", "-l"},
                                             {"lpoptions", "-p", "q1"}}));
}

}  // namespace
}  // namespace zovk
