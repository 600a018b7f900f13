#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace zovk {

// The two "lpoptions" outputs of one queue.
struct LpoptionsOutput {
  std::vector<std::string> option_lines;     // "lpoptions -p QUEUE -l"
  std::vector<std::string> attribute_lines;  // "lpoptions -p QUEUE"
};

// Runs "lpoptions" for every queue ahead of the reader: side by side on a few threads (at most
// one per core) when the runner allows concurrent calls, otherwise one queue at a time when
// asked for. Get hands out the outputs in queue order and raises what the queue's runs raised.
class LpoptionsRuns {
 public:
  LpoptionsRuns(ProcessRunner& processes, std::vector<std::string> queues);
  ~LpoptionsRuns();  // lets no new queue start and waits for the runs under way
  LpoptionsRuns(const LpoptionsRuns&) = delete;
  LpoptionsRuns& operator=(const LpoptionsRuns&) = delete;

  LpoptionsOutput Get(std::size_t index);

 private:
  struct Slot {
    LpoptionsOutput output;
    std::exception_ptr failure;
    bool done = false;
  };
  void RunQueue(std::size_t index);
  void Work();

  ProcessRunner& processes_;
  const std::vector<std::string> queues_;
  std::vector<Slot> slots_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::size_t next_ = 0;  // the next queue a worker takes
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zovk
