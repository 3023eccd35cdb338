// Seeking in a KUV input: the block table at the end of a finished file
// gives every block's position, and all blocks but the last hold the
// header's frame count, so the block holding any frame is found without
// reading the blocks before it. A file without a usable table (cut short,
// or from another writer) has its block heads walked once instead.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

// Where a block starts: its file position, its first frame, and the frame
// count in force as it starts (a block's frame-count record changes it for
// the rest of the stream).
struct KuvBlockStart {
  std::int32_t position;
  std::int32_t firstFrame;
  std::int32_t framesPerBlock;
};
struct KuvBlockIndex {
  std::vector<KuvBlockStart> starts;
  std::int64_t frames = 0;  // in the blocks indexed
};

// More blocks than this (over 19 days of sound at a tenth of a second
// each) are not indexed: a header that claims them is not believed.
inline constexpr std::int64_t kMostIndexedBlocks = std::int64_t{1} << 24;

// Makes the next ReadKUVBlock deliver the block that holds `frame` (0 up to
// FramesInSound; FramesInSound leaves nothing to read), and says how many
// of its frames come before `frame`. The stream's BlockIndex is built on
// the first call. A frame past the blocks a walk found (the header counts
// more than the file holds) is refused. On failure the stream is left as
// it was.
OSErr SeekKUVFrame(SoundInfo* s, std::int32_t frame, std::int32_t* framesBefore);

}  // namespace vz
