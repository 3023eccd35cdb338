// AIFF input (1 to 16 bits); AIFC is recognised and refused.
//
// An IFF form of big-endian chunks, each padded to an even length:
//   FormChunk    0 ckID "FORM" | 4 ckSize | 8 ckType "AIFF" ("AIFC", "kuvA")
//   CommonChunk  0 ckID "COMM" | 4 ckSize (18) | 8 numChannels s16
//                10 numSampleFrames s32 | 14 SampleSize s16
//                16 sampleRate 80-bit extended float
//   SoundChunk   0 ckID "SSND" | 4 ckSize | 8 offset u32 | 12 blocksize u32
//                16 offset bytes to skip, then the frames
//   NAME, AUTH, "(c) ", ANNO  text chunks, read as the tags INAM, IART, ICOP
//                and ICMT
// Samples of 1 to 8 bits take one signed byte; 9 to 16 bits two bytes,
// big-endian, left-justified.
#pragma once

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

inline constexpr std::int32_t kAiffMinFileBytes = 200;
inline constexpr int kFormChunkBytes = 12;
inline constexpr int kCommonChunkBytes = 26;  // through sampleRate
inline constexpr int kSoundChunkBytes = 16;
inline constexpr int kMaxAiffSampleBits = 16;

// The fields of a common chunk after its head (18 bytes, big-endian).
struct CommonFields {
  std::int16_t channels;
  std::int32_t frames;
  std::int16_t sampleBits;
  double rate;
};
inline constexpr int kCommonFieldBytes = kCommonChunkBytes - 8;
// The fields of a sound data chunk after its head: offset and blocksize.
inline constexpr int kSoundFieldBytes = kSoundChunkBytes - 8;
CommonFields ParseCommonFields(const std::uint8_t* bytes);

OSErr ReadAIFHeader(SoundInfo* s);
OSErr ReadAIFBlock(SoundInfo* s);

}  // namespace vz
