// A second thread that works for one owner, one task at a time: the owner
// hands it a task, does its own share meanwhile, and waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vz {

// Threads one stream's coder may keep busy: 2, a helper beside its own, where
// the machine has a second core, else 1.
inline int CoderThreadsForOneStream() {
  return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

class HelperThread {
 public:
  // A started helper, or null when the system will not start another
  // thread: the caller then does all the work itself.
  static std::shared_ptr<HelperThread> TryStart();

  HelperThread();
  // Waits for a task still running, then ends the thread.
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Starts `task` on the helper; the previous task must have been waited
  // for. The task must not throw.
  void Run(std::function<void()> task);
  // Returns once the task given to Run is done.
  void Wait();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  std::atomic<bool> busy_{false};  // a task is given and not yet done
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace vz
