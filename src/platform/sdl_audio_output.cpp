// SDL2 audio output.
#include "platform/sdl_audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace vz {
namespace {

// Device codes for failures that are neither "busy" nor "bad parameter".
constexpr std::int16_t kAudioNoDriver = 6;
constexpr std::int16_t kAudioBadFormat = 32;

struct Pending {
  const std::uint8_t* data;
  std::int32_t bytes;
  std::int32_t played;
};

std::mutex gInitMutex;

// SDL2 is loaded when a device is first opened, not when the program starts:
// its 50-odd libraries would cost every run of the `kuv` tool several
// milliseconds that only playing needs.
struct SdlLibrary {
  bool loaded = false;
  std::string whyNot;
  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_WasInit) WasInit = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_GetError) GetError = nullptr;
  decltype(&::SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_TLSCleanup) TLSCleanup = nullptr;
};

template <typename Function>
bool Find(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// Set once SDL is loaded, so that a thread that never used it need not load
// it only to free its per-thread state.
std::atomic<bool> gSdlLoaded{false};

SdlLibrary LoadSdl() {
  SdlLibrary sdl;
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    sdl.whyNot = why ? why : "libSDL2-2.0.so.0 cannot be loaded";
    return sdl;
  }
  sdl.loaded = Find(library, "SDL_SetHint", &sdl.SetHint) &&
               Find(library, "SDL_WasInit", &sdl.WasInit) &&
               Find(library, "SDL_InitSubSystem", &sdl.InitSubSystem) &&
               Find(library, "SDL_GetError", &sdl.GetError) &&
               Find(library, "SDL_GetCurrentAudioDriver", &sdl.GetCurrentAudioDriver) &&
               Find(library, "SDL_OpenAudioDevice", &sdl.OpenAudioDevice) &&
               Find(library, "SDL_PauseAudioDevice", &sdl.PauseAudioDevice) &&
               Find(library, "SDL_CloseAudioDevice", &sdl.CloseAudioDevice) &&
               Find(library, "SDL_TLSCleanup", &sdl.TLSCleanup);
  if (!sdl.loaded) sdl.whyNot = "libSDL2-2.0.so.0 lacks a function vezazi needs";
  gSdlLoaded.store(sdl.loaded);
  return sdl;
}

// Loads SDL on the first call; the same library for the rest of the run.
const SdlLibrary& Sdl() {
  static const SdlLibrary sdl = LoadSdl();
  return sdl;
}

std::int16_t CodeForSdlError(const std::string& message) {
  std::string text = message;
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  if (text.find("busy") != std::string::npos) return kAudioDeviceBusy;
  if (text.find("unsupported") != std::string::npos || text.find("invalid") != std::string::npos) {
    return kAudioBadParameter;
  }
  return kAudioNoDriver;
}

class SdlAudioOutput : public AudioOutput {
 public:
  ~SdlAudioOutput() override { Close(); }

  std::int16_t Open(const AudioFormat& format, std::uint32_t generation,
                    AudioDoneNotice notice) override {
    Close();
    if (format.channels < 1 || format.channels > 255 || format.framesPerSecond <= 0 ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
      lastError_ = "unsupported sample format";
      return kAudioBadFormat;
    }
    const SdlLibrary& sdl = Sdl();
    if (!sdl.loaded) {
      lastError_ = sdl.whyNot;
      return kAudioNoDriver;
    }
    {
      std::lock_guard lock(gInitMutex);
      // SDL's own SIGINT and SIGTERM handlers only post a quit event to an
      // event loop this program does not run: with them, a playing window
      // would no longer end when the session or a user asks it to.
      sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      if (!sdl.WasInit(SDL_INIT_AUDIO) && sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Failed(kAudioNoDriver);
      }
    }
    SDL_AudioSpec want{};
    want.freq = format.framesPerSecond;
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = kSdlFramesPerPull;
    want.callback = &SdlAudioOutput::Pull;
    want.userdata = this;
    {
      std::lock_guard lock(mutex_);
      format_ = format;
      generation_ = generation;
      notice_ = std::move(notice);
    }
    // No changes allowed: SDL converts to what the hardware takes.
    const SDL_AudioDeviceID id = Sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) return Failed(CodeForSdlError(Sdl().GetError()));
    device_ = id;
    // Started at once: a paused device would play SDL's own silence, while
    // the pull waits for the first buffer.
    Sdl().PauseAudioDevice(device_, 0);
    return 0;
  }

  void Write(const std::uint8_t* data, std::int32_t bytes) override {
    if (!device_) return;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({data, bytes, 0});
    }
    arrived_.notify_all();
  }

  void Reset() override {
    std::deque<Pending> handedBack;
    {
      std::lock_guard lock(mutex_);
      handedBack.swap(queue_);
    }
    // A pull reads a buffer only under the lock, so none is read after this.
    arrived_.notify_all();
    for (std::size_t i = 0; i < handedBack.size(); ++i) Notify();
  }

  void Close() override {
    if (!device_) return;
    Reset();
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    arrived_.notify_all();
    Sdl().CloseAudioDevice(device_);
    device_ = 0;
    std::lock_guard lock(mutex_);
    closing_ = false;
    notice_ = nullptr;
  }

  void SetVolume(std::uint32_t volume) override { volume_.store(volume); }

  std::string LastError() const override { return lastError_; }

 private:
  std::int16_t Failed(std::int16_t code) {
    const char* driver = Sdl().GetCurrentAudioDriver();
    lastError_ =
        std::string(Sdl().GetError()) + " (SDL audio driver: " + (driver ? driver : "none") + ")";
    return code;
  }

  static void SDLCALL Pull(void* self, Uint8* stream, int len) {
    static_cast<SdlAudioOutput*>(self)->Fill(stream, len);
  }

  void Notify() {
    AudioDoneNotice notice;
    std::uint32_t generation;
    {
      std::lock_guard lock(mutex_);
      notice = notice_;
      generation = generation_;
    }
    if (notice) notice(generation);
  }

  void Fill(Uint8* stream, int len) {
    const std::uint8_t silence = format_.bitsPerSample == 8 ? 0x80 : 0;
    int filled = 0;
    while (filled < len) {
      std::unique_lock lock(mutex_);
      // A late buffer (or the first) is waited for rather than padded with
      // silence: a stalled writer is heard as a gap, and a capture (the disk
      // driver) holds exactly what was written. The device is open only
      // while a file feeds it; closing ends the wait.
      arrived_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) break;
      Pending& p = queue_.front();
      const int n = std::min(len - filled, p.bytes - p.played);
      CopyScaled(p.data + p.played, stream + filled, n);
      p.played += n;
      filled += n;
      if (p.played < p.bytes) continue;
      queue_.pop_front();
      lock.unlock();
      Notify();
    }
    std::memset(stream + filled, silence, std::size_t(len - filled));
  }

  // Copies n bytes, applying the left (low half) and right (high half)
  // volumes to even and odd channels; full volume copies exactly.
  void CopyScaled(const std::uint8_t* from, std::uint8_t* to, int n) const {
    const std::uint32_t volume = volume_.load();
    if (volume == 0xFFFFFFFFu) {
      std::memcpy(to, from, std::size_t(n));
      return;
    }
    const std::uint32_t left = volume & 0xFFFF, right = volume >> 16;
    const int channels = format_.channels;
    if (format_.bitsPerSample == 8) {
      for (int i = 0; i < n; ++i) {
        const std::uint32_t gain = (i % channels) % 2 ? right : left;
        const int centred = int(from[i]) - 128;
        to[i] = static_cast<std::uint8_t>(128 + centred * int(gain) / 65535);
      }
      return;
    }
    // Pulls and buffers both hold whole frames, so n is even here.
    for (int i = 0; i + 1 < n; i += 2) {
      const std::uint32_t gain = ((i / 2) % channels) % 2 ? right : left;
      const auto sample = static_cast<std::int16_t>(from[i] | (from[i + 1] << 8));
      const auto scaled =
          static_cast<std::int16_t>(std::int32_t(sample) * std::int32_t(gain) / 65535);
      to[i] = static_cast<std::uint8_t>(scaled);
      to[i + 1] = static_cast<std::uint8_t>(scaled >> 8);
    }
  }

  SDL_AudioDeviceID device_ = 0;
  std::atomic<std::uint32_t> volume_{0xFFFFFFFFu};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Pending> queue_;
  AudioFormat format_;
  std::uint32_t generation_ = 0;
  AudioDoneNotice notice_;
  bool closing_ = false;
  std::string lastError_;  // of the opening thread
};

}  // namespace

std::shared_ptr<AudioOutput> MakeSdlAudioOutput() {
  return std::make_shared<SdlAudioOutput>();
}

// SDL keeps per-thread state (its error text) for every thread that calls
// it; for threads it did not start, only this frees it.
void ReleaseAudioThreadState() {
  // A thread can only have used SDL once it was loaded.
  if (gSdlLoaded.load()) Sdl().TLSCleanup();
}

}  // namespace vz
