// The audio output device: PCM buffers played in the order written, each
// handed back with a done notice once the device has finished with it.
//
// The device never copies a buffer ahead of time: it reads from the
// caller's memory while playing, so a buffer belongs to the device from
// Write until its notice. Notices come from the device's own thread; the
// owner of the device carries them to where the buffer count is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vz {

// The device's own failure codes.
inline constexpr std::int16_t kAudioDeviceBusy = 4;
inline constexpr std::int16_t kAudioBadParameter = 11;

struct AudioFormat {
  int channels = 0;
  int framesPerSecond = 0;  // whole hertz
  int bitsPerSample = 0;    // 8 (unsigned samples) or 16 (signed, little-endian)
};

// Called once per buffer written, with the generation of the opening that
// played it; also for every buffer that Reset hands back.
using AudioDoneNotice = std::function<void(std::uint32_t generation)>;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Opens the device and starts it. Notices of this opening carry
  // `generation`. Returns 0, kAudioDeviceBusy, kAudioBadParameter or
  // another positive device code.
  virtual std::int16_t Open(const AudioFormat& format, std::uint32_t generation,
                            AudioDoneNotice notice) = 0;
  // Queues `bytes` bytes at `data` for playing after what is queued.
  virtual void Write(const std::uint8_t* data, std::int32_t bytes) = 0;
  // Stops at once and hands back every queued buffer, each with its notice.
  virtual void Reset() = 0;
  // Resets, then closes; no notice of this opening follows.
  virtual void Close() = 0;
  // 0 (silent) to 65535 (as recorded) for each of left and right: the low
  // and high halves of the word. Applied to the samples from now on.
  virtual void SetVolume(std::uint32_t volume) = 0;
  // Why the last Open failed, in the device's own words.
  virtual std::string LastError() const = 0;
};

// The device the engine plays through: the SDL device unless a host or a
// test installed another.
void InstallAudioOutput(std::shared_ptr<AudioOutput> output);
std::shared_ptr<AudioOutput> GetAudioOutput();

// Frees what the audio layer keeps for the calling thread; a thread that may
// have used the device calls it before it ends.
void ReleaseAudioThreadState();

}  // namespace vz
