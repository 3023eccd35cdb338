// The audio device on SDL2's callback model. SDL's audio thread pulls the
// written buffers in order, scaling them by the volume as it copies them
// out; each buffer, once played or reset, is reported with its done notice.
// The driver is SDL's choice: SDL_AUDIODRIVER=dummy or disk in tests.
#pragma once

#include "platform/audio_output.h"

namespace vz {

std::shared_ptr<AudioOutput> MakeSdlAudioOutput();

}  // namespace vz
