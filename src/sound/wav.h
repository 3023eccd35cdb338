// RIFF WAVE, PCM 8 and 16 bit, any channel count: read and written.
//
// The header this system writes for a plain file without tags (44 bytes,
// little-endian):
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
// 16-bit signed. Channels whose speakers the plain format cannot say
// (HasChannelMask) take the extensible format instead: a 40-byte "fmt " chunk
// of tag 0xFFFE whose 22-byte extension gives the valid bits (all), the
// channel mask and the PCM sub-format. Tags go in a LIST chunk of type
// INFO between the "fmt " and "data" chunks: one chunk per tag, its text
// and a NUL, padded to an even length.
//
// Reading walks the chunks from offset 12: a 4-byte identifier, a 32-bit
// length, the contents and a pad byte when the length is odd. Extensible
// PCM of 8 or 16 bits reads as plain PCM with its channel mask; the tags of
// LIST/INFO chunks before or after the data are read.
#pragma once

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

inline constexpr std::int32_t kWavMinFileBytes = 100;

OSErr ReadWAVHeader(SoundInfo* s);
OSErr ReadWAVBlock(SoundInfo* s);
OSErr WriteWAVHeader(SoundInfo* s);
// The header that WriteWAVHeader writes for the stream: 44 bytes when it has
// no tags and no channel mask.
std::int32_t WavHeaderBytes(const SoundInfo& s);
OSErr WriteWAVBlock(SoundInfo* s);

}  // namespace vz
