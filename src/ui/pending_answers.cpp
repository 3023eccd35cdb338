// Answers awaited across threads.
#include "ui/pending_answers.h"

#include <algorithm>

namespace vz {

// Until it is given, the answer stays in open_ so that Close can cancel it.
std::shared_ptr<Answer> PendingAnswers::Open() {
  std::lock_guard lock(mutex_);
  if (closed_) return nullptr;
  open_.push_back(std::make_shared<Answer>());
  return open_.back();
}

void PendingAnswers::Give(const std::shared_ptr<Answer>& answer, std::int16_t code,
                          const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    // Whichever comes first wins. A later Give, including one after Close, leaves the code and
    // text untouched.
    if (answer->given) return;
    answer->code = code;
    answer->text = text;
    answer->given = true;
    open_.erase(std::remove(open_.begin(), open_.end(), answer), open_.end());
  }
  given_.notify_all();
}

bool PendingAnswers::IsGiven(const std::shared_ptr<Answer>& answer) {
  std::lock_guard lock(mutex_);
  return answer->given;
}

Answer PendingAnswers::Wait(const std::shared_ptr<Answer>& answer) {
  std::unique_lock lock(mutex_);
  // The predicate also covers an answer given before Wait starts, and spurious wakeups.
  given_.wait(lock, [&] { return answer->given; });
  return *answer;
}

void PendingAnswers::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Only `given` is set, so Wait returns -1 and empty text.
    for (const auto& answer : open_) answer->given = true;  // code stays -1: cancelled
    open_.clear();
  }
  given_.notify_all();
}

}  // namespace vz
