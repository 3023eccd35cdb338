// Waking the threads that wait on the run flags and the device's notices.
#include "platform/run_flags.h"

#include <condition_variable>
#include <mutex>

namespace vz {
namespace {

struct Waiters {
  std::mutex mutex;
  std::condition_variable changed;
};

Waiters& TheWaiters() {
  static Waiters* waiters = new Waiters;  // never destroyed: a detached worker may outlive main
  return *waiters;
}

}  // namespace

void RaiseFlag(std::atomic<int>& flag) {
  flag.store(1, std::memory_order_relaxed);
  WakeFlagWaiters();
}

void WakeFlagWaiters() {
  Waiters& w = TheWaiters();
  // Passing through the waiters' lock: a waiter that looked before the
  // change is asleep by now and hears the notice; one that looks after it
  // sees the change, as its lock follows this unlock.
  { std::lock_guard lock(w.mutex); }
  w.changed.notify_all();
}

void WaitForFlags(const std::function<bool()>& done) {
  Waiters& w = TheWaiters();
  std::unique_lock lock(w.mutex);
  w.changed.wait(lock, done);
}

}  // namespace vz
