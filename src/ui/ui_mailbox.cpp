// The UI thread's mailbox.
#include "ui/ui_mailbox.h"

#include <QMetaObject>

namespace vz {

// The thread that constructs the mailbox becomes the UI thread.
UiMailbox::UiMailbox() : uiThread_(std::this_thread::get_id()) {}

bool UiMailbox::OnUiThread() const {
  return std::this_thread::get_id() == uiThread_;
}

void UiMailbox::Post(std::function<void()> call) {
  // Runs at once on the UI thread, even after Close.
  if (OnUiThread()) {
    call();
    return;
  }
  std::lock_guard lock(mutex_);
  if (closed_) return;
  calls_.push_back(std::move(call));
  // At most one wake is pending; later posts only join the queue it will drain.
  if (wakeQueued_) return;
  wakeQueued_ = true;
  QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void UiMailbox::Deliver() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(mutex_);
    // Calls run outside the lock, so a call may Post again. The reset lets new posts queue a fresh
    // wake.
    calls.swap(calls_);
    wakeQueued_ = false;
  }
  for (auto& call : calls) call();
}

void UiMailbox::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  calls_.clear();
}

}  // namespace vz
