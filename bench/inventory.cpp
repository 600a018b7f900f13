// The printer description of every queue of the running CUPS, against the same "lpoptions" runs
// one after another (two per queue), alternated in the same run. Run through bench/inventory.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inventory/printer_inventory.h"
#include "platform/cups_printer.h"
#include "platform/posix_process.h"
#include "platform/temp_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  zovk::PosixProcessRunner processes;
  std::vector<std::string> queues;
  {
    zovk::CupsPrinter printer;
    for (const auto& name : printer.Printers()) queues.push_back(zovk::QueueName(name));
  }
  if (queues.empty()) {
    std::fprintf(stderr, "no printer installed\n");
    return 1;
  }
  std::vector<double> describe_ms, tools_ms;
  size_t json_size = 0;
  auto describe = [&] {
    const auto t0 = Clock::now();
    zovk::CupsPrinter printer;  // a run reads the list anew
    json_size = zovk::GetPrintersInfoBase64(printer, processes).size();
    describe_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  auto tools = [&] {
    const auto t0 = Clock::now();
    for (const auto& q : queues) {
      processes.ReadToolOutput({"lpoptions", "-p", q, "-l"});
      processes.ReadToolOutput({"lpoptions", "-p", q});
    }
    tools_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  for (int r = 0; r < rounds; ++r) {
    // Alternate which goes first, so neither always meets a warmer scheduler.
    if (r % 2 == 0) {
      describe();
      tools();
    } else {
      tools();
      describe();
    }
  }
  const double d = Median(describe_ms), t = Median(tools_ms);
  std::printf("printers: %zu, lpoptions runs: %zu, rounds: %d, payload: %zu bytes Base64\n", queues.size(),
              2 * queues.size(), rounds, json_size);
  std::printf("description: %.1f ms median; the same lpoptions runs one after another: %.1f ms median\n", d,
              t);
  std::printf("ratio: %.3fx (goal <= 0.35x: the runs go side by side)\n", d / t);
  return 0;
}
