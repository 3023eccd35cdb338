// RIFF WAVE, PCM 8 and 16 bit, any channel count: read and written.
//
// The header this system writes (44 bytes, little-endian):
//   off size field            value
//    0   4   riff             "RIFF"
//    4   4   rcsz             file bytes - 8
//    8   4   wave             "WAVE"
//   12   4   fmt              "fmt "
//   16   4   fcsz             16
//   20   2   wFormatTag       1 (PCM)
//   22   2   nChannels
//   24   4   nSamplesPerSec   whole hertz
//   28   4   nAvgBytesPerSec  nBlockAlign * nSamplesPerSec
//   32   2   nBlockAlign      (wBitsPerSample * nChannels + 7) / 8
//   34   2   wBitsPerSample   8 or 16
//   36   4   data             "data"
//   40   4   dcsz             file bytes - 44
// then frames of interleaved samples: 8-bit unsigned (128 = silence),
// 16-bit signed.
//
// Reading walks the chunks from offset 12: a 4-byte identifier, a 32-bit
// length, the contents and a pad byte when the length is odd.
#pragma once

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

inline constexpr std::int32_t kWavHeaderBytes = 44;
inline constexpr std::int32_t kWavMinFileBytes = 100;

OSErr ReadWAVHeader(SoundInfo* s);
OSErr ReadWAVBlock(SoundInfo* s);
OSErr WriteWAVHeader(SoundInfo* s);
OSErr WriteWAVBlock(SoundInfo* s);

}  // namespace vz
