// Block index from the table, or from a walk over the block heads.
#include "codec/kuv_seek.h"

#include <algorithm>
#include <memory>

#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "sound/file_io.h"

namespace vz {
namespace {

// The table holds the position of every block and of the end of the last;
// it is believed only when it runs from the first block to itself, in
// order, and the header's counts agree with it.
bool IndexFromTable(SoundInfo* s, KuvBlockIndex* index) {
  const std::int32_t perBlock = s->oFramesPerBlock;
  if (s->Incomplete || s->Offset <= s->DataStart || perBlock <= 0) return false;
  const std::int64_t blocks = (std::int64_t{s->FramesInSound} + perBlock - 1) / perBlock;
  // Every block holds a record head per channel at least.
  const std::int64_t roomFor = (std::int64_t{s->Offset} - s->DataStart) /
                               (std::int64_t{kKuvRecordHeadBytes} * s->sd.numChannels);
  if (blocks < 1 || blocks > std::min(kMostIndexedBlocks, roomFor)) return false;
  std::vector<std::int32_t> positions;
  if (ReadKUVBlockTable(s, static_cast<std::int32_t>(blocks + 1), &positions) != kNoErr) {
    return false;
  }
  if (positions.front() != s->DataStart || positions.back() != s->Offset ||
      std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<>()) !=
          positions.end()) {
    return false;
  }
  index->starts.clear();
  for (std::int64_t k = 0; k < blocks; ++k) {
    index->starts.push_back({positions[static_cast<std::size_t>(k)],
                             static_cast<std::int32_t>(k * perBlock), perBlock});
  }
  index->frames = s->FramesInSound;
  return true;
}

// Reads the blocks' records (not decoding them) up to the header's frame
// count, the block table or the first block that cannot be read, noting
// where each starts. Each block moves on by a record head at least, so the
// walk ends within the file.
OSErr IndexByWalking(SoundInfo* s, KuvBlockIndex* index) {
  index->starts.clear();
  s->FilePos = s->DataStart;
  s->FramesPerBlock = s->oFramesPerBlock;
  if (!SeekTo(s->File.get(), s->FilePos)) return kPositionError;
  const std::int64_t tableStart = s->Offset > s->DataStart ? s->Offset : s->FileSize;
  std::int64_t frames = 0;
  while (frames < s->FramesInSound && s->FilePos < tableStart) {
    if (static_cast<std::int64_t>(index->starts.size()) >= kMostIndexedBlocks) break;
    const KuvBlockStart start{s->FilePos, static_cast<std::int32_t>(frames), s->FramesPerBlock};
    if (SkipKUVBlock(s) != kNoErr) break;
    index->starts.push_back(start);
    frames += s->FramesPerBlock;
  }
  index->frames = std::min<std::int64_t>(frames, s->FramesInSound);
  return index->starts.empty() ? kDataCorrupted : kNoErr;
}

OSErr BuildIndex(SoundInfo* s, KuvBlockIndex* index) {
  if (IndexFromTable(s, index)) return kNoErr;
  const std::int32_t filePos = s->FilePos;
  const std::int32_t framesPerBlock = s->FramesPerBlock;
  const OSErr err = IndexByWalking(s, index);
  s->FilePos = filePos;
  s->FramesPerBlock = framesPerBlock;
  if (err) index->starts.clear();
  return err;
}

}  // namespace

OSErr SeekKUVFrame(SoundInfo* s, std::int32_t frame, std::int32_t* framesBefore) {
  if (frame < 0 || frame > s->FramesInSound) return kPositionError;
  if (!s->BlockIndex) s->BlockIndex = std::make_shared<KuvBlockIndex>();
  KuvBlockIndex& index = *s->BlockIndex;
  OSErr err = kNoErr;
  if (index.starts.empty() && s->FramesInSound > 0) err = BuildIndex(s, &index);
  if (!err && frame < s->FramesInSound && frame >= index.frames) err = kPositionError;
  // Blocks read ahead belong to the old place; after a failure the next
  // read starts at the block after the one delivered last.
  s->BlocksAhead.reset();
  *framesBefore = 0;
  if (err || frame == s->FramesInSound) {
    if (!err) {
      s->FramesDone = s->FramesInSound;
      s->FramesRemaining = 0;
    }
    return SeekTo(s->File.get(), s->FilePos) ? err : kPositionError;
  }
  const auto after = std::upper_bound(
      index.starts.begin(), index.starts.end(), frame,
      [](std::int32_t f, const KuvBlockStart& start) { return f < start.firstFrame; });
  const KuvBlockStart& start = *(after - 1);
  if (!SeekTo(s->File.get(), start.position)) {
    SeekTo(s->File.get(), s->FilePos);
    return kPositionError;
  }
  s->FilePos = start.position;
  s->FramesPerBlock = start.framesPerBlock;
  s->FramesDone = start.firstFrame;
  s->FramesRemaining = s->FramesInSound - start.firstFrame;
  *framesBefore = frame - start.firstFrame;
  return kNoErr;
}

}  // namespace vz
