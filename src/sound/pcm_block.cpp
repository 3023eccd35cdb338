// Reading a block of stored frames, bounded by the sound data.
#include "sound/pcm_block.h"

#include <algorithm>
#include <cstdio>

#include "sound/file_io.h"

namespace vz {

// Both sizes are 64-bit and clamped at 0, so a FilePos past DataEnd asks for nothing. With 4-byte
// frames and 4412 frames per block, 17648 bytes are wanted; if 1000 remain, 250 frames arrive.
OSErr ReadPCMBlock(SoundInfo* s) {
  const std::int64_t wanted = std::int64_t{s->BytesPerFrame} * s->FramesPerBlock;
  const std::int64_t left = std::max<std::int64_t>(s->DataEnd - s->FilePos, 0);
  const auto asked = static_cast<std::size_t>(std::min(wanted, left));
  const auto got = static_cast<std::int32_t>(ReadSome(s->File.get(), s->Buffer.get(), asked));

  s->FilePos += got;
  // Dividing drops a trailing partial frame, although FilePos still counts its bytes.
  s->FramesInBuffer = got / s->BytesPerFrame;
  s->FramesRemaining -= s->FramesInBuffer;
  s->FramesDone += s->FramesInBuffer;
  if (got == wanted) return kNoErr;

  // A short read only becomes -39 while frames were still expected.
  const OSErr code = s->FramesRemaining > 0 ? kEndOfFile : kNoErr;
  s->FramesRemaining = 0;
  return code;
}

// A frame whose position lies past DataEnd is refused before the stream moves. Stored frames all
// have one size, so no frame is skipped and *framesBefore is 0.
OSErr SeekPCMFrame(SoundInfo* s, std::int32_t frame, std::int32_t* framesBefore) {
  const std::int64_t position = s->DataStart + std::int64_t{frame} * s->BytesPerFrame;
  if (position > s->DataEnd || !SeekTo(s->File.get(), position)) return kPositionError;
  s->FilePos = static_cast<std::int32_t>(position);
  s->FramesDone = frame;
  s->FramesRemaining = s->FramesInSound - frame;
  *framesBefore = 0;
  return kNoErr;
}

}  // namespace vz
