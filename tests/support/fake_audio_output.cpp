// The audio device double.
#include "support/fake_audio_output.h"

#include <chrono>

namespace vz::test {
namespace {

// This is the bound on every wait, so a stuck test fails instead of hanging.
constexpr auto kPatience = std::chrono::seconds(60);

}  // namespace

std::int16_t FakeAudioOutput::Open(const AudioFormat& format, std::uint32_t generation,
                                   AudioDoneNotice notice) {
  std::lock_guard lock(mutex_);
  // A pending failure is used up by one Open, which records nothing and keeps the previous notice
  // and generation.
  if (failNext_) {
    const std::int16_t code = failNext_;
    failNext_ = 0;
    return code;
  }
  openings_.push_back({format, generation});
  notice_ = std::move(notice);
  generation_ = generation;
  open_ = true;
  changed_.notify_all();
  return 0;
}

// Each write is copied with the generation open at that moment. In instant mode the entry just
// queued is popped again and its notice is sent at once.
void FakeAudioOutput::Write(const std::uint8_t* data, std::int32_t bytes) {
  AudioDoneNotice notice;
  std::uint32_t generation;
  {
    std::lock_guard lock(mutex_);
    writes_.emplace_back(data, data + bytes);
    writeGenerations_.push_back(generation_);
    queued_.push_back(generation_);
    changed_.notify_all();
    if (!instant_) return;
    queued_.pop_back();
    notice = notice_;
    generation = generation_;
  }
  // Notices are sent outside the lock, so a notice that calls back into this device does not try
  // to relock the non-recursive mutex.
  if (notice) notice(generation);
}

// Buffers are handed back oldest first. A count of zero or less releases none, and the notice is
// copied under the lock but called after it.
void FakeAudioOutput::Release(int count) {
  AudioDoneNotice notice;
  std::vector<std::uint32_t> released;
  {
    std::lock_guard lock(mutex_);
    notice = notice_;
    while (count-- > 0 && !queued_.empty()) {
      released.push_back(queued_.front());
      queued_.pop_front();
    }
  }
  for (const std::uint32_t generation : released) {
    if (notice) notice(generation);
  }
}

void FakeAudioOutput::PlayInstantlyFromNow() {
  {
    std::lock_guard lock(mutex_);
    instant_ = true;
  }
  // instant_ is set first, so buffers written during the release are handed back too; 1 << 30 just
  // means everything held.
  Release(1 << 30);
}

void FakeAudioOutput::HoldFromNow() {
  std::lock_guard lock(mutex_);
  instant_ = false;
}

// Each call is counted, and every held buffer is handed back with the current notice.
void FakeAudioOutput::Reset() {
  AudioDoneNotice notice;
  std::vector<std::uint32_t> released;
  {
    std::lock_guard lock(mutex_);
    ++resets_;
    notice = notice_;
    released.assign(queued_.begin(), queued_.end());
    queued_.clear();
  }
  for (const std::uint32_t generation : released) {
    if (notice) notice(generation);
  }
}

void FakeAudioOutput::Close() {
  // The held buffers are handed back while the notice is still set; after the close, Release finds
  // no notice and tells nobody.
  Reset();
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    notice_ = nullptr;
    action = whenClosed_;
  }
  // The action runs outside the lock, so it can call into the device.
  if (action) action();
}

void FakeAudioOutput::WhenClosed(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  whenClosed_ = std::move(action);
}

void FakeAudioOutput::SetVolume(std::uint32_t volume) {
  std::lock_guard lock(mutex_);
  volume_ = volume;
}

void FakeAudioOutput::FailNextOpen(std::int16_t code) {
  std::lock_guard lock(mutex_);
  failNext_ = code;
}

bool FakeAudioOutput::WaitForWrites(int count) {
  std::unique_lock lock(mutex_);
  // On time-out, wait_for returns the predicate's value, which is false.
  return changed_.wait_for(lock, kPatience, [&] { return int(writes_.size()) >= count; });
}

bool FakeAudioOutput::WaitForOpens(int count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kPatience, [&] { return int(openings_.size()) >= count; });
}

std::vector<FakeAudioOutput::Opening> FakeAudioOutput::Openings() const {
  std::lock_guard lock(mutex_);
  return openings_;
}

Bytes FakeAudioOutput::Played() const {
  std::lock_guard lock(mutex_);
  Bytes all;
  for (const Bytes& w : writes_) all.insert(all.end(), w.begin(), w.end());
  return all;
}

Bytes FakeAudioOutput::PlayedTo(std::uint32_t generation) const {
  std::lock_guard lock(mutex_);
  Bytes all;
  // writes_ and writeGenerations_ grow together, so index i names the same write in both.
  for (std::size_t i = 0; i < writes_.size(); ++i) {
    if (writeGenerations_[i] == generation)
      all.insert(all.end(), writes_[i].begin(), writes_[i].end());
  }
  return all;
}

std::vector<Bytes> FakeAudioOutput::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int FakeAudioOutput::Queued() const {
  std::lock_guard lock(mutex_);
  return int(queued_.size());
}

int FakeAudioOutput::Resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

bool FakeAudioOutput::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::uint32_t FakeAudioOutput::Volume() const {
  std::lock_guard lock(mutex_);
  // This starts at 0xFFFFFFFF until SetVolume is called.
  return volume_;
}

}  // namespace vz::test
