// A piece of an input's sound, asked for in seconds (`kuv play --start`,
// `kuv convert --start/--end`): its frames, and the input moved to its
// first one.
#pragma once

#include <cstdint>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

// From startSeconds (0 and below: the start) to endSeconds (below 0, or
// past the end: the end), each truncated to a frame. Moves the input to
// the first frame and sets *endFrame to the frame after the last. A piece
// that starts at or after the end, or ends where it starts, is refused
// (-40) with the times in words.
OSErr SeekToPiece(SoundInfo* s, double startSeconds, double endSeconds, std::int32_t* endFrame);

}  // namespace vz
