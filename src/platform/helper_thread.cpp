// The helper's loop. A block's share of work takes a tenth of a millisecond
// or so, and waking a sleeping thread can cost nearly as much on a virtual
// machine, so each side first spins briefly on the busy flag and sleeps on
// the condition only when the other is slow.
#include "platform/helper_thread.h"

#include <utility>

namespace vz {
namespace {

// About 20-40 microseconds of polling.
constexpr int kSpins = 1000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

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
  for (int i = 0; i < kSpins && busy_.load(std::memory_order_acquire); ++i) Pause();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !busy_.load(std::memory_order_relaxed); });
}

void HelperThread::Serve() {
  for (;;) {
    for (int i = 0; i < kSpins && !busy_.load(std::memory_order_acquire); ++i) Pause();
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
