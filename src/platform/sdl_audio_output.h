// The audio device on SDL2's callback model. SDL's audio thread pulls the
// written buffers in order, scaling them by the volume as it copies them
// out; each buffer, once played or reset, is reported with its done notice.
// The driver is SDL's choice: SDL_AUDIODRIVER=dummy or disk in tests.
#pragma once

#include "platform/audio_output.h"

namespace vz {

// Frames per pull of SDL's audio thread: short, so a reset is heard at once.
inline constexpr int kSdlFramesPerPull = 1024;

std::shared_ptr<AudioOutput> MakeSdlAudioOutput();

}  // namespace vz
