/*
 * Turns a piece given in seconds into frames of the input and moves the input to its first one.
 * Seconds become frames through FramesPerSecond; each refusal goes through Refuse so the caller
 * gets the times in words, and the move itself is SeekFrame's.
 */
#include "sound/stream_piece.h"

#include <algorithm>
#include <string>

#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/stream_text.h"

namespace vz {
namespace {

// Seconds far past any sound are held to a frame count that fits.
std::int64_t FrameAt(const SoundInfo& s, double seconds) {
  // Clamping before the cast keeps huge or infinite products in range. NaN and values of zero or
  // below give frame 0.
  const double frames = std::min(seconds * s.FramesPerSecond, double{INT32_MAX});
  return frames > 0 ? static_cast<std::int64_t>(frames) : 0;
}

std::string Time(double seconds) {
  return TimeToHMS(static_cast<float>(seconds));
}

}  // namespace

OSErr SeekToPiece(SoundInfo* s, double startSeconds, double endSeconds, std::int32_t* endFrame) {
  *endFrame = s->FramesInSound;
  // *endFrame already holds FramesInSound, so a refused piece leaves it there.
  const std::int64_t start = FrameAt(*s, startSeconds);
  const std::int64_t end = endSeconds < 0
                               ? s->FramesInSound
                               : std::min<std::int64_t>(FrameAt(*s, endSeconds), s->FramesInSound);
  // The test on start > 0 lets a start of 0 through even when the sound is empty.
  if (start > 0 && start >= s->FramesInSound) {
    return Refuse(kPositionError, "the piece asked for starts at " + Time(startSeconds) +
                                      ", after the sound ends at " + Time(s->SecsInSound));
  }
  // At 44100 Hz, a start of 2 s and an end of 1 s give 88200 and 44100, which is refused. An empty
  // sound is exempt.
  if (end <= start && s->FramesInSound > 0) {
    return Refuse(kPositionError, "the piece asked for ends at " + Time(endSeconds) +
                                      ", before it starts at " + Time(startSeconds));
  }
  *endFrame = static_cast<std::int32_t>(end);
  // A start of 0 needs no seek.
  return start > 0 ? SeekFrame(s, static_cast<std::int32_t>(start)) : kNoErr;
}

}  // namespace vz
