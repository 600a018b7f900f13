/*
 * Runs both lpoptions reads for each queue, either on worker threads that take queues from a
 * shared counter or on the reader's thread inside Get. Each result is stored in its queue's slot
 * under the mutex, and Get waits on the condition variable until that slot is marked done.
 */
#include "inventory/lpoptions_runs.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zovk {

LpoptionsRuns::LpoptionsRuns(ProcessRunner& processes, std::vector<std::string> queues)
    : processes_(processes), queues_(std::move(queues)), slots_(queues_.size()) {
  // With fewer than two queues, or a runner that does not allow concurrent reads, no thread starts
  // and Get does all the work.
  if (!processes_.ConcurrentReadsSafe() || queues_.size() < 2) return;
  // hardware_concurrency may report 0, so at least one thread is assumed.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t count = std::min(cores, queues_.size());
  try {
    for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than wished for; Get runs whatever no worker takes.
  }
}

LpoptionsRuns::~LpoptionsRuns() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  for (std::thread& t : workers_) t.join();
}

void LpoptionsRuns::RunQueue(std::size_t index) {
  Slot result;
  try {
    result.output.option_lines = processes_.ReadToolOutput({"lpoptions", "-p", queues_[index], "-l"});
    result.output.attribute_lines = processes_.ReadToolOutput({"lpoptions", "-p", queues_[index]});
  } catch (...) {
    // A failure is kept in the slot and raised by Get on the reader's thread, never on a worker.
    result.failure = std::current_exception();
  }
  result.done = true;
  std::lock_guard<std::mutex> lock(mu_);
  slots_[index] = std::move(result);
  cv_.notify_all();
}

void LpoptionsRuns::Work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_ || next_ >= queues_.size()) return;
      index = next_++;
    }
    RunQueue(index);
  }
}

LpoptionsOutput LpoptionsRuns::Get(std::size_t index) {
  std::unique_lock<std::mutex> lock(mu_);
  if (workers_.empty()) {
    // No worker runs: the reader's own thread runs the queue now, and only when it is asked for.
    next_ = index + 1;
    lock.unlock();
    RunQueue(index);
    lock.lock();
  }
  // Returns at once when the slot is already done, for example after the inline run above.
  cv_.wait(lock, [&] { return slots_[index].done; });
  Slot& slot = slots_[index];
  if (slot.failure) std::rethrow_exception(slot.failure);
  // The output is moved out, so each index should be read only once.
  return std::move(slot.output);
}

}  // namespace zovk
