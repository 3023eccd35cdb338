// A word one thread sleeps on until another changes it, for the hand-overs
// between a stream's two coding threads. Sleeping and waking go straight
// to the kernel's futex: the standard library's atomic wait first spins
// through a few sched_yield calls, which on a two-thread decode came to
// hundreds of system calls and a tenth more CPU time than one thread. A
// count of sleepers spares the wake-up call when nobody sleeps.
#pragma once

#include <atomic>

namespace vz {

class WaitWord {
 public:
  WaitWord() = default;
  WaitWord(const WaitWord&) = delete;
  WaitWord& operator=(const WaitWord&) = delete;

  std::atomic<int>& value() { return value_; }
  const std::atomic<int>& value() const { return value_; }

  // Sleeps while the value is `seen`; may return early, so callers look
  // again.
  void SleepWhile(int seen);
  // Wakes every thread asleep on the word; call it after changing the value.
  void WakeAll();

 private:
  std::atomic<int> value_{0};
  std::atomic<int> sleepers_{0};
};

}  // namespace vz
