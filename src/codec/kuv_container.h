// The KUV file: an IFF form "kuvA" holding compressed blocks, followed by a
// coded table of block positions. All integers big-endian.
//
// Header, 54 bytes:
//   off size field              value
//    0   4   FORM ckID           "FORM"
//    4   4   FORM ckSize         end of block data - 8 (the table is not counted)
//    8   4   FORM ckType         "kuvA"
//   12   4   COMM ckID           "COMM"
//   16   4   COMM ckSize         18
//   20   2   numChannels
//   22   4   numSampleFrames
//   26   2   SampleSize          precision kept: 8 or 16 minus the bits dropped
//   28  10   sampleRate          80-bit extended float
//   38   4   SSND ckID           "SSND"
//   42   4   SSND ckSize         end of block data - 46
//   46   4   offset              position of the block table; 0 until finished
//   50   4   blocksize           frames per block
// Blocks from byte 54: records of a 4-byte head and a payload (see
// kuv_blocks.h).
// Block table: one byte -g (g = 2..9), then sDoKUV of the ncheads + 1
// positions (54, then the end of each block) with m = 32, second order of
// floor g, t = 1. It is the last thing in the file.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

inline constexpr std::int32_t kKuvHeaderBytes = 54;
// The writer makes files shorter than 200 bytes (a second of silence), so
// the reader asks only for a whole header.
inline constexpr std::int32_t kKuvMinFileBytes = kKuvHeaderBytes;
// A record's channel tag is a signed byte and -1 marks a frame count.
inline constexpr int kKuvMaxChannels = 127;
inline constexpr int kKuvMaxPrecisionBits = 16;

// What a KUV file cannot hold, refused (672, with the reason noted) before
// an output is created: more channels than a record's tag can name, or a
// block whose stored channel would not fit a record's 16-bit length.
// Reads the stream's shape, block size and Coder.loss.
OSErr CheckKUVLimits(const SoundInfo& out);

// The first call (no block table yet) writes a provisional header and
// starts the table; a later call appends the coded table and rewrites the
// header with the final sizes.
OSErr WriteKUVHeader(SoundInfo* s);

// Validates a KUV file and leaves it positioned at the first record.
OSErr ReadKUVHeader(SoundInfo* s);

// Decodes `count` positions from the block table of a stream whose header
// has been read (Offset); the file's position is left where it was. 674
// when the file has no table or it does not decode.
OSErr ReadKUVBlockTable(SoundInfo* s, std::int32_t count, std::vector<std::int32_t>* positions);

}  // namespace vz
