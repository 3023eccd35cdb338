// A second thread that shares one owner's work without ever holding it up.
// The owner posts a set of tasks and starts on them at once; the helper,
// woken by the post, takes the tasks nobody has started yet. The owner never
// waits for the helper to arrive, only for a task the helper has already
// begun, so a helper the system does not schedule costs the owner nothing
// but the post. With nothing posted the helper sleeps.
//
// A helper that is scheduled but then loses its core to other programs in
// the middle of a task does hold the owner up. The owner keeps an account:
// what the helper's tasks would have cost it, against the time it spent
// waiting for them. When a run of posts waited longer than it saved, the
// owner works alone for a while (longer while such runs keep coming), then
// tries the helper again, so a busy machine costs no more than one thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/wait_word.h"

namespace vz {

// Threads one stream's coder may keep busy: 2, a helper beside its own, where
// the machine has a second core, else 1.
inline int CoderThreadsForOneStream() {
  return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

class HelperThread {
 public:
  // The most tasks one Share call may post.
  static constexpr int kMaxTasks = 0x7fff;
  // Posts whose account decides whether the next ones share; then the posts
  // the owner runs alone after a run that cost more than it saved: first
  // kFirstRest, doubled after each such run up to kLongestRest, and
  // shortened by kFirstRest after each run that saved more than it cost.
  static constexpr int kPostsPerVerdict = 8;
  static constexpr int kFirstRest = 16;
  static constexpr int kLongestRest = 1024;

  // A started helper, or null when the system will not start another
  // thread: the caller then does all the work itself.
  static std::shared_ptr<HelperThread> TryStart();

  HelperThread();
  // Ends the thread; no Share call may be running.
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Runs task(0) to task(count - 1), each once, on the calling thread and on
  // the helper (or, while the owner rests the helper, on the calling thread
  // alone), and returns when all are done. Tasks must not throw; count is
  // at most kMaxTasks. Called by one owner thread at a time.
  void Share(int count, const std::function<void(int)>& task) { ShareChains(count, count, task); }

  // As Share, for tasks that form `chains` chains: task i carries on from
  // task i - chains, so it starts only once that one has ended, whichever
  // thread ran it. Tasks are taken in order, so a thread only ever waits
  // for a task the other thread is inside; many small tasks can then go out
  // in one post, which wakes the helper once for all of them.
  void ShareChains(int count, int chains, const std::function<void(int)>& task);

  // How many tasks the helper has run since it started (for tests that
  // must know it took part).
  std::int64_t TasksHelped() const { return helped_.load(std::memory_order_relaxed); }

 private:
  using Nanoseconds = std::chrono::nanoseconds;

  // Takes the next task of the current post; -1 when none is left.
  int Claim();
  // Runs the tasks Claim gives until none is left; how many it ran.
  int WorkOnPost(bool helper);
  // Waits until task i has ended; how long the wait took.
  Nanoseconds AwaitEnded(int i);
  void Serve();
  // The owner's account of one shared post: `helped` tasks the helper ran
  // while the owner ran `mine` in `worked`, and then waited `waited`.
  void Account(int helped, int mine, Nanoseconds worked, Nanoseconds waited);

  // The current post in one word, so a task is taken from the post it
  // belongs to and never from a later one: the post's number (high 32
  // bits), its task count (16 bits) and the next task to take (16 bits).
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<const std::function<void(int)>*> task_{nullptr};
  WaitWord done_;  // tasks of the current post finished
  std::atomic<int> chains_{0};
  // Which tasks of the current post have ended, for the chains; sized by
  // the owner before a post, when no task is running.
  std::vector<WaitWord> ended_;
  WaitWord posted_;  // bumped by every post and by the end; the helper sleeps on it
  std::atomic<bool> quit_{false};
  std::atomic<std::int64_t> helped_{0};

  // The owner's own: its waits inside the current post for a task of its
  // chain; the account of the posts since the last verdict; and the posts
  // left to run alone.
  Nanoseconds chainWaits_{0};
  Nanoseconds gain_{0};
  int postsCounted_ = 0;
  int restFor_ = kFirstRest;
  int resting_ = 0;

  std::thread thread_;
};

}  // namespace vz
