// The recording window double.
#include "support/recording_window.h"

#include <algorithm>
#include <chrono>

#include "engine/wave_output.h"

namespace vz::test {

// The text is stored and waiters woken under the lock, but the watcher is copied and called after
// the lock is released, so a watcher that calls back into this window cannot deadlock on the
// non-recursive mutex.
void RecordingWindow::SetControlText(ControlId id, const std::string& text) {
  TextWatcher watcher;
  {
    std::lock_guard lock(mutex_);
    texts_[id].push_back(text);
    changed_.notify_all();
    watcher = watcher_;
  }
  if (watcher) watcher(id, text);
}

void RecordingWindow::WatchTexts(TextWatcher watcher) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(watcher);
}

PanelRect RecordingWindow::InfoPanel() const {
  std::lock_guard lock(mutex_);
  return panel_;
}

void RecordingWindow::SetInfoPanel(PanelRect rect) {
  std::lock_guard lock(mutex_);
  panel_ = rect;
}

// Bounded at 60 seconds, then false. The predicate searches every text the control was ever given,
// so a text set before the call is found at once.
bool RecordingWindow::WaitForText(ControlId id, const std::string& text) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
    const auto& all = texts_[id];
    return std::find(all.begin(), all.end(), text) != all.end();
  });
}

// The button face is light grey; any other system colour is black.
RGB RecordingWindow::SystemColorOf(SystemColor color) const {
  return color == SystemColor::kButtonFace ? RGB{240, 240, 240} : RGB{0, 0, 0};
}

void RecordingWindow::DrawPanelText(int x, int y, const std::string& text) {
  std::lock_guard lock(mutex_);
  drawn_.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + text);
}

// Fills and lines are not recorded; only drawn text is.
void RecordingWindow::FillPanel(int, int, int, int, RGB) {}
void RecordingWindow::DrawPanelLine(int, int, int, int, RGB) {}

void RecordingWindow::InvalidatePanel() {
  std::lock_guard lock(mutex_);
  ++invalidations_;
}

void RecordingWindow::RefillBrowser() {
  std::lock_guard lock(mutex_);
  ++refills_;
}

// The offered path is recorded first. Without an answer function, code 0 with a non-empty set path
// replaces the offer, code 0 with an empty one leaves it, and any other code leaves it too. An
// answer function is called outside the lock, so it may block or use the window's other methods.
std::int16_t RecordingWindow::SaveDialog(const std::string&, std::string* path) {
  SaveAnswer answer;
  {
    std::lock_guard lock(mutex_);
    offers_.push_back(*path);
    if (!answer_) {
      if (answerCode_ == 0 && !answerPath_.empty()) *path = answerPath_;
      return answerCode_;
    }
    answer = answer_;
  }
  return answer(path);
}

void RecordingWindow::AnswerSaveDialogWith(SaveAnswer answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

// Until DeliverNoticesAtOnce, notices queue in posting order for the test; afterwards WaveOutDone
// runs on the posting thread, outside the lock.
void RecordingWindow::PostDeviceDone(std::uint32_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (!atOnce_) {
      notices_.push_back(generation);
      return;
    }
  }
  WaveOutDone(generation);
}

// The flag is set before the queue is drained, so notices posted from now on go straight through
// and the ones already waiting are delivered here.
void RecordingWindow::DeliverNoticesAtOnce() {
  {
    std::lock_guard lock(mutex_);
    atOnce_ = true;
  }
  DeliverNotices();
}

void RecordingWindow::AnswerSaveDialog(std::int16_t code, const std::string& path) {
  std::lock_guard lock(mutex_);
  answerCode_ = code;
  answerPath_ = path;
}

// Uses find rather than operator[], so asking about a control that never had text adds no entry
// and yields an empty list.
std::vector<std::string> RecordingWindow::Texts(ControlId id) const {
  std::lock_guard lock(mutex_);
  const auto found = texts_.find(id);
  return found == texts_.end() ? std::vector<std::string>{} : found->second;
}

// The most recent text, or an empty string when there is none.
std::string RecordingWindow::Text(ControlId id) const {
  const auto all = Texts(id);
  return all.empty() ? std::string() : all.back();
}

std::vector<std::string> RecordingWindow::Drawn() const {
  std::lock_guard lock(mutex_);
  return drawn_;
}

void RecordingWindow::ClearDrawn() {
  std::lock_guard lock(mutex_);
  drawn_.clear();
}

std::vector<std::string> RecordingWindow::Offers() const {
  std::lock_guard lock(mutex_);
  return offers_;
}

int RecordingWindow::Refills() const {
  std::lock_guard lock(mutex_);
  return refills_;
}

int RecordingWindow::Invalidations() const {
  std::lock_guard lock(mutex_);
  return invalidations_;
}

std::size_t RecordingWindow::PendingNotices() const {
  std::lock_guard lock(mutex_);
  return notices_.size();
}

// Each notice is taken under the lock and handed on outside it, so WaveOutDone may call back into
// the window. With count 2 and five queued, two are delivered and three stay; a negative count
// stops only when the queue is empty.
int RecordingWindow::DeliverNotices(int count) {
  int delivered = 0;
  while (count < 0 || delivered < count) {
    std::uint32_t generation;
    {
      std::lock_guard lock(mutex_);
      if (notices_.empty()) break;
      generation = notices_.front();
      notices_.pop_front();
    }
    WaveOutDone(generation);
    ++delivered;
  }
  return delivered;
}

}  // namespace vz::test
