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
bool IndexFromTable(SoundInfo* s, std::vector<KuvBlockStart>* index) {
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
  index->clear();
  for (std::int64_t k = 0; k < blocks; ++k) {
    index->push_back({positions[static_cast<std::size_t>(k)],
                      static_cast<std::int32_t>(k * perBlock), perBlock});
  }
  return true;
}

// Reads every block's records (not decoding them) up to the header's
// frame count, noting where each starts. Each block moves on by a record
// head at least, so the walk ends within the file.
OSErr IndexByWalking(SoundInfo* s, std::vector<KuvBlockStart>* index) {
  index->clear();
  s->FilePos = s->DataStart;
  s->FramesPerBlock = s->oFramesPerBlock;
  if (!SeekTo(s->File.get(), s->FilePos)) return kPositionError;
  std::int64_t frames = 0;
  while (frames < s->FramesInSound) {
    if (static_cast<std::int64_t>(index->size()) >= kMostIndexedBlocks) return kDataCorrupted;
    const KuvBlockStart start{s->FilePos, static_cast<std::int32_t>(frames), s->FramesPerBlock};
    const OSErr err = SkipKUVBlock(s);
    if (err) return err;
    index->push_back(start);
    frames += s->FramesPerBlock;
  }
  return kNoErr;
}

OSErr BuildIndex(SoundInfo* s, std::vector<KuvBlockStart>* index) {
  if (IndexFromTable(s, index)) return kNoErr;
  const std::int32_t filePos = s->FilePos;
  const std::int32_t framesPerBlock = s->FramesPerBlock;
  const OSErr err = IndexByWalking(s, index);
  s->FilePos = filePos;
  s->FramesPerBlock = framesPerBlock;
  if (err) index->clear();
  return err;
}

}  // namespace

OSErr SeekKUVFrame(SoundInfo* s, std::int32_t frame, std::int32_t* framesBefore) {
  if (frame < 0 || frame > s->FramesInSound) return kPositionError;
  if (!s->BlockIndex) s->BlockIndex = std::make_shared<KuvBlockIndex>();
  std::vector<KuvBlockStart>* index = &s->BlockIndex->starts;
  if (index->empty() && s->FramesInSound > 0) {
    const OSErr err = BuildIndex(s, index);
    if (err) {
      SeekTo(s->File.get(), s->FilePos);
      return err;
    }
  }
  // Blocks read ahead belong to the old place.
  s->BlocksAhead.reset();
  *framesBefore = 0;
  if (frame == s->FramesInSound) {
    s->FramesDone = s->FramesInSound;
    s->FramesRemaining = 0;
    return kNoErr;
  }
  const auto after = std::upper_bound(
      index->begin(), index->end(), frame,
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
