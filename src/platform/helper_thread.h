// A second thread that shares one owner's work without ever holding it up.
// The owner posts a set of tasks and starts on them at once; the helper,
// woken by the post, takes the tasks nobody has started yet. The owner never
// waits for the helper to arrive, only for a task the helper has already
// begun, so a helper the system does not schedule costs the owner nothing
// but the post. With nothing posted the helper sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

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

  // A started helper, or null when the system will not start another
  // thread: the caller then does all the work itself.
  static std::shared_ptr<HelperThread> TryStart();

  HelperThread();
  // Ends the thread; no Share call may be running.
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Runs task(0) to task(count - 1), each once, on the calling thread and on
  // the helper, and returns when all are done. Tasks must not throw; count
  // is at most kMaxTasks. Called by one owner thread at a time.
  void Share(int count, const std::function<void(int)>& task);

  // How many tasks the helper has run since it started (for tests that
  // must know it took part).
  std::int64_t TasksHelped() const { return helped_.load(std::memory_order_relaxed); }

 private:
  // Takes the next task of the current post; -1 when none is left.
  int Claim();
  // Runs the tasks Claim gives until none is left.
  void WorkOnPost(bool helper);
  void Serve();

  // The current post in one word, so a task is taken from the post it
  // belongs to and never from a later one: the post's number (high 32
  // bits), its task count (16 bits) and the next task to take (16 bits).
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<const std::function<void(int)>*> task_{nullptr};
  std::atomic<int> done_{0};  // tasks of the current post finished
  std::atomic<std::uint32_t> posted_{
      0};  // bumped by every post and by the end; the helper sleeps on it
  std::atomic<bool> quit_{false};
  std::atomic<std::int64_t> helped_{0};
  std::thread thread_;
};

}  // namespace vz
