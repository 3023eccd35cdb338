// The helper's loop. A block's share of work takes a few tenths of a
// millisecond, and waking a sleeping thread can cost nearly as much on a
// virtual machine, so each side first polls the busy flag for a while and
// sleeps on the condition only when the other is slow. The owner's own work
// between two tasks (reading and writing a block) takes tens of
// microseconds; a poll of a tenth as long let the helper fall asleep before
// nearly every task, and two threads took a third longer than they do now.
#include "platform/helper_thread.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace vz {
namespace {

constexpr auto kPollFor = std::chrono::microseconds(100);

// Polls until `done` holds or kPollFor has passed; says whether it held.
template <class Done>
bool PollBriefly(Done done) {
  const auto until = std::chrono::steady_clock::now() + kPollFor;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

}  // namespace

std::shared_ptr<HelperThread> HelperThread::TryStart() {
  try {
    return std::make_shared<HelperThread>();
  } catch (const std::system_error&) {
    return nullptr;
  }
}

HelperThread::HelperThread() : thread_(&HelperThread::Serve, this) {}

HelperThread::~HelperThread() {
  Wait();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HelperThread::Run(std::function<void()> task) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    busy_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void HelperThread::Wait() {
  if (PollBriefly([&] { return !busy_.load(std::memory_order_acquire); })) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !busy_.load(std::memory_order_relaxed); });
}

void HelperThread::Serve() {
  for (;;) {
    PollBriefly([&] { return busy_.load(std::memory_order_acquire); });
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return quit_ || busy_.load(std::memory_order_relaxed); });
      if (quit_) return;
      task = std::move(task_);
    }
    task();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      busy_.store(false, std::memory_order_release);
    }
    changed_.notify_all();
  }
}

}  // namespace vz
