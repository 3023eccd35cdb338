// Calls that any thread hands to the UI thread, carried out there in the
// order each thread posted them. Posting never waits. The calls travel
// through a queue under our own lock, and the UI thread is woken by a
// queued call of a slot by name, which Qt allocates and frees itself: no
// memory of ours crosses threads except under our lock, so the thread
// sanitizer sees every hand-over even though Qt's own locks are invisible
// to it.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vz {

class UiMailbox : public QObject {
  Q_OBJECT

 public:
  // Made on the UI thread, whose calls it then carries.
  UiMailbox();

  // On the UI thread the call runs at once; elsewhere it runs on the UI
  // thread soon after. Once closed, calls from other threads are dropped.
  void Post(std::function<void()> call);
  bool OnUiThread() const;
  // Refuses further calls from other threads; those waiting are dropped.
  void Close();

 private Q_SLOTS:
  void Deliver();

 private:
  std::mutex mutex_;
  const std::thread::id uiThread_;  // compared without asking Qt, see panel_canvas.h
  std::deque<std::function<void()>> calls_;
  bool wakeQueued_ = false;
  bool closed_ = false;
};

}  // namespace vz
