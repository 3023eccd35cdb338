// An audio device double: records what it is given and hands buffers back
// only when the test says so (or at once, when told to play instantly).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"
#include "support/sound_files.h"

namespace vz::test {

class FakeAudioOutput : public AudioOutput {
 public:
  // Playing instantly, every written buffer is handed back at once.
  explicit FakeAudioOutput(bool playInstantly = false) : instant_(playInstantly) {}

  std::int16_t Open(const AudioFormat& format, std::uint32_t generation,
                    AudioDoneNotice notice) override;
  void Write(const std::uint8_t* data, std::int32_t bytes) override;
  void Reset() override;
  void Close() override;
  void SetVolume(std::uint32_t volume) override;
  std::string LastError() const override { return "refused by the test"; }

  // The next Open fails with this code.
  void FailNextOpen(std::int16_t code);
  // Hands back what it holds and, from now on, every buffer at once.
  void PlayInstantlyFromNow();
  // From now on, holds every buffer until released.
  void HoldFromNow();
  // Hands back the oldest `count` queued buffers with their notices.
  void Release(int count);
  // Called on the closing thread each time the device is closed, as a user
  // acting at that moment would.
  void WhenClosed(std::function<void()> action);

  // Blocks until `count` writes have been made in all (fails the test after
  // a minute instead of hanging it); returns false on time-out.
  bool WaitForWrites(int count);
  bool WaitForOpens(int count);

  struct Opening {
    AudioFormat format;
    std::uint32_t generation;
  };
  std::vector<Opening> Openings() const;
  // Every byte written, in order, and per write.
  Bytes Played() const;
  std::vector<Bytes> Writes() const;
  // Every byte written while the opening `generation` was open.
  Bytes PlayedTo(std::uint32_t generation) const;
  int Queued() const;
  int Resets() const;
  bool IsOpen() const;
  std::uint32_t Volume() const;

 private:
  bool instant_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Opening> openings_;
  std::vector<Bytes> writes_;
  std::vector<std::uint32_t> writeGenerations_;  // of each write
  std::deque<std::uint32_t> queued_;             // generations of buffers held
  AudioDoneNotice notice_;
  std::function<void()> whenClosed_;
  std::uint32_t generation_ = 0;
  bool open_ = false;
  std::int16_t failNext_ = 0;
  int resets_ = 0;
  std::uint32_t volume_ = 0xFFFFFFFFu;
};

}  // namespace vz::test
