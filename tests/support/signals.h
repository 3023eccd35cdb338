// Deterministic test sounds: music-like 16-bit frames (a few partials and
// a little noise) that compress the way real sound does.
#pragma once

#include <cstdint>
#include <vector>

#include "support/sound_files.h"

namespace vz::test {

// Interleaved little-endian 16-bit samples.
Bytes Tones16(int frames, int channels, std::uint32_t seed = 1);

// Full-scale white noise, 16-bit, interleaved.
Bytes Noise16(int frames, int channels, std::uint32_t seed = 7);

}  // namespace vz::test
