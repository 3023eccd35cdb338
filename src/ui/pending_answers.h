// Answers that workers wait for while the UI thread asks the user (the save
// dialog, an error box). The worker opens an answer and waits; the UI thread
// gives it when the user has answered, without ever waiting itself. When
// the window closes, every answer still open is given as cancelled, and no
// new one can be opened, so no worker waits for a window that is gone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vz {

struct Answer {
  std::int16_t code = -1;  // -1: cancelled
  std::string text;
  bool given = false;
};

class PendingAnswers {
 public:
  // A new open answer, or null once closed.
  std::shared_ptr<Answer> Open();
  // Gives `answer` unless it was given already (cancelled by Close).
  void Give(const std::shared_ptr<Answer>& answer, std::int16_t code, const std::string& text);
  bool IsGiven(const std::shared_ptr<Answer>& answer);
  // Waits until `answer` is given; returns its code and text.
  Answer Wait(const std::shared_ptr<Answer>& answer);
  // Gives every open answer as cancelled and refuses new ones.
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable given_;
  std::vector<std::shared_ptr<Answer>> open_;
  bool closed_ = false;
};

}  // namespace vz
