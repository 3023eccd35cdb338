// The wave output ring over the installed audio device.
#include "engine/wave_output.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "platform/audio_output.h"
#include "platform/run_flags.h"
#include "platform/window_services.h"
#include "sound/sample_form.h"

namespace vz {
namespace {

constexpr int kRingBuffers = 3;

struct Ring {
  // Serialises opening, writing and closing, so the ring is never torn
  // down under a write. Never held while waiting for the device.
  std::mutex mutex;
  std::shared_ptr<AudioOutput> device;        // null while closed
  WaveOutUser owner = WaveOutUser::kMonitor;  // who opened it, while open
  std::array<std::vector<std::uint8_t>, kRingBuffers> buffers;
  int who = 0;  // the buffer to fill next
  int bitsPerSample = 0;
  std::uint32_t nextGeneration = 1;
};

Ring& TheRing() {
  static Ring* ring = new Ring;  // never destroyed: a detached worker may outlive main
  return *ring;
}

// The generation of the open device (0 while closed) changes together with
// the count under this lock, so a notice of a closed device can never
// lower the count of the next one.
std::mutex gCountMutex;
std::atomic<std::uint32_t> gOpenGeneration{0};  // written under gCountMutex

// Every opening and closing: a waiter for the device it opened (or for its
// buffers) then gives up, and a monitor waiting for a buffer drops its
// block when a playback takes the device over.
void SetGeneration(std::uint32_t generation) {
  {
    std::lock_guard lock(gCountMutex);
    gOpenGeneration = generation;
    SoundsInBuffer.store(0);
  }
  WakeFlagWaiters();
}

void NoticeFromDevice(std::uint32_t generation) {
  if (const auto window = GetWindowServices()) {
    window->PostDeviceDone(generation);
  } else {
    WaveOutDone(generation);
  }
}

bool OwnedBy(const Ring& r, WaveOutUser who) {
  return r.device && r.owner == who;
}

void CloseLocked(Ring& r) {
  if (r.device) {
    r.device->Close();
    r.device.reset();
  }
  SetGeneration(0);
  for (auto& b : r.buffers) std::vector<std::uint8_t>().swap(b);
}

// Sets up the ring for `owner` in `format` with buffers of `bufferBytes`.
OSErr OpenLocked(Ring& r, WaveOutUser owner, const AudioFormat& format, std::int32_t bufferBytes) {
  try {
    for (auto& b : r.buffers) b.assign(std::size_t(bufferBytes), 0);
  } catch (const std::bad_alloc&) {
    CloseLocked(r);
    return kOutOfMemory;
  }
  auto device = GetAudioOutput();
  const std::uint32_t generation = r.nextGeneration++;
  const OSErr err =
      device ? device->Open(format, generation, NoticeFromDevice) : OSErr(kBadSystemParameter);
  if (err) {
    CloseLocked(r);
    return err;
  }
  r.device = std::move(device);
  r.owner = owner;
  r.who = 0;
  r.bitsPerSample = format.bitsPerSample;
  SetGeneration(generation);
  return kNoErr;
}

AudioFormat FormatOf(const SoundInfo& s) {
  return {s.sd.numChannels, static_cast<int>(s.FramesPerSecond), s.sd.sampleSize <= 8 ? 8 : 16};
}

// Clears the low `bits` bits of every sample.
void DropLowBits(std::uint8_t* data, std::int32_t bytes, int bitsPerSample, int bits) {
  if (bits <= 0) return;
  const std::uint16_t mask = static_cast<std::uint16_t>(0xFFFFu << bits);
  if (bitsPerSample == 8) {
    for (std::int32_t i = 0; i < bytes; ++i) data[i] &= static_cast<std::uint8_t>(mask);
    return;
  }
  for (std::int32_t i = 0; i + 1 < bytes; i += 2) {
    data[i] &= static_cast<std::uint8_t>(mask);
    data[i + 1] &= static_cast<std::uint8_t>(mask >> 8);
  }
}

// Copies the block of `data` into the buffer in turn, in the device's
// form, and hands it to the device.
void WriteLocked(Ring& r, const SoundInfo& s, int lossBits) {
  const std::int32_t bytes = s.BytesPerFrame * s.FramesInBuffer;
  std::vector<std::uint8_t>& buffer = r.buffers[std::size_t(r.who)];
  const std::int32_t n = std::min<std::int32_t>(bytes, static_cast<std::int32_t>(buffer.size()));
  std::copy_n(s.Buffer.get(), n, buffer.data());
  // The streams hold signed 8-bit samples; the device takes unsigned ones.
  if (r.bitsPerSample == 8) FixupAiffBit(buffer.data(), n);
  DropLowBits(buffer.data(), n, r.bitsPerSample, lossBits);
  SoundsInBuffer.fetch_add(1);
  r.device->Write(buffer.data(), n);
  r.who = (r.who + 1) % kRingBuffers;
}

bool BufferFree() {
  return SoundsInBuffer.load() <= kRingBuffers - 1;
}

}  // namespace

OSErr QSound(const SoundInfo& in, const SoundInfo& out) {
  Ring& r = TheRing();
  std::uint32_t opened;
  {
    std::lock_guard lock(r.mutex);
    // A playback that started since the caller looked owns the device now.
    if (IsSet(gPlayingNow) || OwnedBy(r, WaveOutUser::kPlayback)) return kNoErr;
    if (!r.device) {
      const OSErr err = OpenLocked(r, WaveOutUser::kMonitor, FormatOf(out), in.BufferSize);
      if (err) return err;
    }
    opened = gOpenGeneration.load();
  }
  // A playback may take the device over meanwhile: then the buffers out
  // are its own, and this block is dropped. Stop is the playback's: it
  // does not concern the monitor.
  WaitForFlags([&] { return BufferFree() || IsSet(gQuit) || gOpenGeneration.load() != opened; });
  std::lock_guard lock(r.mutex);
  if (!OwnedBy(r, WaveOutUser::kMonitor) || IsSet(gPlayingNow) ||
      gOpenGeneration.load() != opened) {
    return kNoErr;
  }
  // Quitting with every buffer still out: the one in turn may be playing.
  if (!BufferFree()) return kNoErr;
  WriteLocked(r, in, out.Coder.loss);
  return kNoErr;
}

OSErr QPSound(const SoundInfo& s) {
  Ring& r = TheRing();
  std::uint32_t opened;
  {
    std::lock_guard lock(r.mutex);
    // A playback has priority: the monitor's buffers still out are not heard.
    if (OwnedBy(r, WaveOutUser::kMonitor)) CloseLocked(r);
    if (!r.device) {
      const OSErr err = OpenLocked(r, WaveOutUser::kPlayback, FormatOf(s), s.BufferSize);
      if (err) return err;
    }
    opened = gOpenGeneration.load();
  }
  // Stop does not wait for a device that has stopped handing buffers back.
  WaitForFlags([&] {
    return BufferFree() || IsSet(gCancel) || IsSet(gQuit) || gOpenGeneration.load() != opened;
  });
  std::lock_guard lock(r.mutex);
  if (!OwnedBy(r, WaveOutUser::kPlayback) || gOpenGeneration.load() != opened || !BufferFree()) {
    return kNoErr;
  }
  const int loss = r.bitsPerSample - cpref.kuvprec.load(std::memory_order_relaxed);
  WriteLocked(r, s, loss);
  return kNoErr;
}

void DrainWaveOut() {
  WaitForFlags([] { return SoundsInBuffer.load() == 0 || IsSet(gCancel) || IsSet(gQuit); });
}

void DeQSound(WaveOutUser who) {
  Ring& r = TheRing();
  std::uint32_t opened;
  {
    std::lock_guard lock(r.mutex);
    if (!OwnedBy(r, who)) return;
    opened = gOpenGeneration.load();
  }
  // Cut short when a playback takes the device over: what it opens then is
  // not this caller's to close.
  if (who == WaveOutUser::kMonitor) {
    WaitForFlags([&] {
      return SoundsInBuffer.load() == 0 || IsSet(gQuit) || gOpenGeneration.load() != opened;
    });
  }
  std::lock_guard lock(r.mutex);
  if (!OwnedBy(r, who) || gOpenGeneration.load() != opened) return;
  CloseLocked(r);
}

void CloseWaveOut() {
  Ring& r = TheRing();
  std::lock_guard lock(r.mutex);
  CloseLocked(r);
}

void WaveOutDone(std::uint32_t generation) {
  {
    std::lock_guard lock(gCountMutex);
    if (generation == 0 || generation != gOpenGeneration) return;
    // Raised by a worker meanwhile, so a read-modify-write, never below 0.
    std::int16_t n = SoundsInBuffer.load();
    while (n > 0 && !SoundsInBuffer.compare_exchange_weak(n, static_cast<std::int16_t>(n - 1))) {
    }
  }
  WakeFlagWaiters();
}

void SetWaveOutVolume(std::uint32_t volume) {
  Ring& r = TheRing();
  std::lock_guard lock(r.mutex);
  if (r.device) r.device->SetVolume(volume);
}

bool WaveOutIsOpen() {
  Ring& r = TheRing();
  std::lock_guard lock(r.mutex);
  return r.device != nullptr;
}

}  // namespace vz
