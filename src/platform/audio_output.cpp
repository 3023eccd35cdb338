// The installed audio device.
#include "platform/audio_output.h"

#include <atomic>

#include "platform/sdl_audio_output.h"

namespace vz {
namespace {

// The SDL device is made once, on first use, by the function-local static; installing replaces it.
std::atomic<std::shared_ptr<AudioOutput>>& Installed() {
  static std::atomic<std::shared_ptr<AudioOutput>> installed{MakeSdlAudioOutput()};
  return installed;
}

}  // namespace

void InstallAudioOutput(std::shared_ptr<AudioOutput> output) {
  Installed().store(std::move(output));
}

// Returns a shared owner, so a device replaced meanwhile lives on while the caller holds it.
std::shared_ptr<AudioOutput> GetAudioOutput() {
  return Installed().load();
}

}  // namespace vz
