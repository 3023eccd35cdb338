// The one validation every header reader runs once it knows a stream's
// shape and rate, before anything is divided by, sized from or looped over
// them; then the block size and the block buffer.
#pragma once

#include <cstdint>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

inline constexpr double kMinRateHz = 1.0;
inline constexpr double kMaxRateHz = INT32_MAX;
// The lowest rate at which a block holds a frame.
inline constexpr double kMinBlockRateHz = 20.0;
inline constexpr std::int64_t kMaxFrameBytes = INT16_MAX;
// A block holds a tenth of a second; no real stream needs more than this.
inline constexpr std::int64_t kMaxBlockBytes = std::int64_t{64} << 20;

// Frames in a block at `rate`: a tenth of a second, rounded to a multiple of
// four frames (4412 at 44100 Hz). 0 below 20 Hz.
std::int32_t FramesPerBlockAt(double rate);

// Checks the rate (674 when not finite, below 1 Hz, beyond 32 bits or too
// low for a block to hold a frame) and the frame size (672 when it cannot be
// held), then sets FramesPerSecond, SecsInSound, sampleRate, FramesPerBlock,
// sampleCount, oFramesPerBlock, BytesPerFrame, BufferSize and allocates
// Buffer (-108). numChannels and FramesInSound must already be set;
// bytesPerSample is the stored width of one sample in Buffer.
OSErr SetStreamGeometry(SoundInfo* s, double rate, int bytesPerSample);

}  // namespace vz
