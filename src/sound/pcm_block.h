// The block read shared by the uncompressed formats: up to a block of whole
// frames from the current position, never past the end of the sound data.
#pragma once

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

// Reads the block into Buffer as stored and updates FilePos and the frame
// counts. When the data ends, FramesRemaining becomes 0, and the code is -39
// if frames were still announced; the frames read are delivered either way.
OSErr ReadPCMBlock(SoundInfo* s);

// Moves to `frame` (at most FramesInSound): stored frames all have the same
// size, so the next block starts exactly there.
OSErr SeekPCMFrame(SoundInfo* s, std::int32_t frame, std::int32_t* framesBefore);

}  // namespace vz
