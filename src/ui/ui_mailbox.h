// Calls that any thread hands to the UI thread, carried out there in the
// order each thread posted them. Posting never waits. The calls travel
// through a queue under our own lock and the UI thread is only woken by a
// queued Qt invocation, so everything a call captures is handed over under
// that lock.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace vz {

class UiMailbox {
 public:
  // Made on the UI thread, whose calls it then carries.
  UiMailbox();

  // On the UI thread the call runs at once; elsewhere it runs on the UI
  // thread soon after. Once closed, calls from other threads are dropped.
  void Post(std::function<void()> call);
  bool OnUiThread() const;
  // Refuses further calls from other threads; those waiting are dropped.
  void Close();

 private:
  void Deliver();

  QObject receiver_;
  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  bool wakeQueued_ = false;
  bool closed_ = false;
};

}  // namespace vz
