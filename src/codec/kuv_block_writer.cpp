// Compressing a block: precision drop, per-channel search and coding,
// verification, records.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/block_checksum.h"
#include "codec/block_codec.h"
#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "codec/kuv_parameter_search.h"
#include "codec/kuv_tag_record.h"
#include "platform/helper_thread.h"
#include "sound/byte_order.h"
#include "sound/file_io.h"
#include "sound/sample_form.h"

namespace vz {

std::atomic<CodedRecordHook> gCodedRecordHook{nullptr};

namespace {

constexpr std::size_t kFrameCountRecordBytes = 8;

void StoreFrameCountRecord(std::uint8_t* record, std::int32_t frames) {
  StoreRecordHead({kFrameCountTag, 0, 0, 4}, record);
  StoreBE32(record + kKuvRecordHeadBytes, static_cast<std::uint32_t>(frames));
}

// Bits dropped by an arithmetic shift right; from 8 bits on, 16-bit samples
// are packed to one byte each and the block becomes 8-bit.
int DropPrecision(SoundInfo* s, int m, int loss) {
  const std::int32_t samples = s->FramesInBuffer * s->sd.numChannels;
  std::uint8_t* bytes = s->Buffer.get();
  if (m == 16) {
    auto* wide = reinterpret_cast<std::int16_t*>(bytes);
    if (loss > 7) {
      for (std::int32_t i = 0; i < samples; ++i) {
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(wide[i] >> loss));
      }
      return 8;
    }
    for (std::int32_t i = 0; i < samples; ++i) wide[i] = static_cast<std::int16_t>(wide[i] >> loss);
    return 16;
  }
  for (std::int32_t i = 0; i < samples; ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(bytes[i]) >> loss);
  }
  return 8;
}

// A channel searched, coded and checked, its head not yet stored.
struct CodedChannel {
  int searchedG;  // the search's choice, before any incompressible fallback
  int g, t;
  std::int32_t size;  // payload bytes
  bool verified;      // verification, if asked for, found the payload exact
};

}  // namespace

// Blocks given to the writer and not yet coded. While the stream has a
// helper thread they are coded a round at a time: a channel of one block
// is too little work to be worth waking the helper for (the fastest
// efforts take 50-90 us), so a round's channels go out in one post, each
// channel a chain of tasks from block to block, since a channel's search
// starts from its choice in the block before. Without a helper a round is
// one block, coded as it comes.
struct KuvBlocksHeld {
  struct Block {
    const std::uint8_t* samples = nullptr;  // the stream's Buffer, or `copy`
    std::vector<std::uint8_t> copy;
    std::int32_t firstFrame = 0;  // in the stream
    std::int32_t frames = 0;
    int m = 16;
    CoderBlockSettings settings;  // as they were when the block came
    // The block built whole: room for its leading records, then room for
    // each channel's record, `room` bytes apart.
    std::vector<std::uint8_t> work;
    std::size_t lead = 0, room = 0;
    std::vector<CodedChannel> coded;
  };
  std::vector<Block> blocks;
  std::size_t count = 0;
};

namespace {

// Samples held at most: a round of blocks is this much memory (and as much
// again for their records), and 16 blocks make one wake-up cheap beside
// their coding.
constexpr std::int64_t kHeldBytes = 512 * 1024;
constexpr int kMostBlocksHeld = 16;

bool SharesCoding(const SoundInfo& s) {
  return s.Coder.threads >= 2 && s.sd.numChannels >= 2;
}

std::size_t RoundFor(const SoundInfo& s) {
  if (!SharesCoding(s) || !s.CoderHelper) return 1;
  const std::int64_t fit = kHeldBytes / std::max(s.BufferSize, 1);
  return static_cast<std::size_t>(std::clamp<std::int64_t>(fit, 1, kMostBlocksHeld));
}

// Codes one channel's payload after room for its head. Touches only this
// channel's state, so channels may be coded at once, and a channel's
// blocks in their order on either thread. A payload that does not decode
// back to its samples is still written, as the rest of the file may be
// worth having.
CodedChannel CodeChannel(SoundInfo* s, KuvBlocksHeld::Block* b, std::int32_t blocksWritten,
                         int ch) {
  const int nc = s->sd.numChannels;
  const int m = b->m;
  const std::uint8_t* channel = b->samples + ch * (m / 8);
  const std::int32_t frames = b->frames;
  const CoderBlockSettings& settings = b->settings;
  const CodingChoice choice =
      SearchParameters({channel, frames, m, nc, s->Lastg[ch], s->Lastt[ch], blocksWritten,
                        settings.effort.BestSpeed, settings.effort.RealTime, settings.smallest});
  CodedChannel c{choice.g, choice.g, choice.t, 0, true};
  std::uint8_t* coded = b->work.data() + b->lead + ch * b->room + kKuvRecordHeadBytes;
  const std::size_t room = b->room - kKuvRecordHeadBytes;
  c.size = sDoKUV(channel, coded, room, frames, m, c.g, c.t, nc);
  // Incompressible: at g = m every value goes at full width.
  if (c.size > frames * m / 8) {
    c.g = m;
    c.size = sDoKUV(channel, coded, room, frames, m, c.g, c.t, nc);
  }
  s->Lastg[ch] = static_cast<std::int16_t>(c.g);
  s->Lastt[ch] = static_cast<std::int16_t>(c.t);
  if (CodedRecordHook hook = gCodedRecordHook.load(std::memory_order_relaxed)) hook(coded, c.size);
  c.verified = !settings.verify || vUnDoKUV(coded, static_cast<std::size_t>(c.size), channel,
                                            frames, m, c.g, c.t, nc) == kNoErr;
  return c;
}

OSErr StartStream(SoundInfo* s) {
  s->Lastg.assign(static_cast<std::size_t>(s->sd.numChannels), 0);
  s->Lastt.assign(static_cast<std::size_t>(s->sd.numChannels), 0);
  const OSErr err = WriteKUVHeader(s);
  s->FileSize = s->FilePos;
  return err;
}

// Makes room in the block's work buffer for its records: the frame-count,
// integrity and, in the stream's first block, tag records, then each
// channel's.
void PrepareWork(const SoundInfo& s, bool first, KuvBlocksHeld::Block* b) {
  const std::size_t tagBytes = first ? KuvTagRecordBytes(s) : 0;
  b->lead = kFrameCountRecordBytes + kIntegrityRecordBytes + tagBytes;
  b->room = kKuvRecordHeadBytes + KuvMaxCodedBytes(b->frames, b->m);
  const std::size_t needed = b->lead + b->room * static_cast<std::size_t>(s.sd.numChannels);
  if (b->work.size() < needed) b->work.resize(needed);
  b->coded.resize(static_cast<std::size_t>(s.sd.numChannels));
}

// Moves each coded record down to follow the one before it (none moves
// up), puts the leading records before them and writes the block.
OSErr StoreBlock(SoundInfo* s, KuvBlocksHeld::Block& b) {
  const int nc = s->sd.numChannels;
  const int m = b.m;
  const bool first = s->ncheads == 0;
  std::uint8_t* records = b.work.data() + b.lead;
  std::size_t recordBytes = 0;
  bool mismatch = false;
  for (int ch = 0; ch < nc; ++ch) {
    const CodedChannel& c = b.coded[static_cast<std::size_t>(ch)];
    if (s->Coder.trace) s->Coder.trace(ch, c.searchedG, c.t);
    // The length field holds 16 bits; a longer record would corrupt the file.
    if (c.size > kKuvMaxRecordBytes) return kProgramBug;
    std::uint8_t* record = records + recordBytes;
    std::memmove(record, records + ch * b.room, kKuvRecordHeadBytes + c.size);
    StoreRecordHead({static_cast<std::int8_t>(ch), c.g, c.t, static_cast<std::uint16_t>(c.size)},
                    record);
    recordBytes += kKuvRecordHeadBytes + static_cast<std::size_t>(c.size);
    mismatch |= !c.verified;
  }
  const auto frames = static_cast<std::uint32_t>(b.frames);
  const std::size_t tagBytes = first ? KuvTagRecordBytes(*s) : 0;
  std::uint8_t* start = records - tagBytes;
  if (tagBytes != 0) StoreKuvTagRecord(*s, frames, start);
  if (s->Coder.checksums) {
    // The checksum covers the tag record with the channel records.
    const auto covered = static_cast<std::size_t>(records + recordBytes - start);
    const auto sampleBytes = static_cast<std::size_t>(b.frames) * nc * (m / 8);
    const std::uint64_t checksum = BlockChecksum(b.samples, sampleBytes, start, covered);
    start -= kIntegrityRecordBytes;
    StoreIntegrityRecord(start, frames, checksum);
  }
  if (b.frames != s->FramesPerBlock) {
    start -= kFrameCountRecordBytes;
    StoreFrameCountRecord(start, b.frames);
  }
  const auto blockBytes = static_cast<std::size_t>(records + recordBytes - start);
  if (s->FilePos + std::int64_t(blockBytes) > kMaxFileBytes) return kOutputTooLarge;
  if (!WriteExactly(s->File.get(), start, blockBytes)) return kRecordWriteShort;
  s->FramesPerBlock = b.frames;
  s->FilePos += static_cast<std::int32_t>(blockBytes);
  if (mismatch && s->DamagedBlocks++ == 0) s->FirstDamagedFrame = b.firstFrame;
  s->cheads.push_back(s->FilePos);
  s->ncheads = static_cast<std::int32_t>(s->cheads.size()) - 1;
  s->mcheads = static_cast<std::int32_t>(s->cheads.capacity());
  s->FileSize = s->FilePos;
  return kNoErr;
}

}  // namespace

OSErr WriteKUVBlock(SoundInfo* s) {
  if (s->FramesInBuffer == 0) return kNoErr;
  if (s->sd.numChannels > kKuvMaxChannels) return kUnsupportedFileType;
  if (s->FramesDone == 0) {
    const OSErr err = StartStream(s);
    if (err) return err;
    // The first block carries the stream's tags, if any.
    FitTagsToKuvRecord(&s->Tags);
  }
  int m = s->sd.sampleSize;
  const int loss = s->Coder.loss;
  if (loss != 0) m = DropPrecision(s, m, loss);
  if (m == 8) FixupAiffBit(s->Buffer.get(), s->FramesInBuffer * s->sd.numChannels);

  if (SharesCoding(*s) && !s->CoderHelper) s->CoderHelper = HelperThread::TryStart();
  if (!s->BlocksHeld) s->BlocksHeld = std::make_shared<KuvBlocksHeld>();
  KuvBlocksHeld& held = *s->BlocksHeld;
  const std::size_t round = RoundFor(*s);
  if (held.blocks.size() < round) held.blocks.resize(round);
  KuvBlocksHeld::Block& b = held.blocks[held.count++];
  b.firstFrame = s->FramesDone;
  b.frames = s->FramesInBuffer;
  b.m = m;
  b.settings = s->Coder.block;
  b.samples = s->Buffer.get();
  if (round > 1) {
    // The caller reuses its buffer for the next block.
    b.copy.assign(b.samples, b.samples + std::size_t(b.frames) * s->sd.numChannels * (m / 8));
    b.samples = b.copy.data();
  }
  return held.count < round ? kNoErr : WriteHeldKUVBlocks(s);
}

OSErr WriteHeldKUVBlocks(SoundInfo* s) {
  if (!s->BlocksHeld || s->BlocksHeld->count == 0) return kNoErr;
  KuvBlocksHeld& held = *s->BlocksHeld;
  const auto count = static_cast<int>(held.count);
  held.count = 0;
  const int nc = s->sd.numChannels;
  const std::int32_t written = s->ncheads;
  for (int i = 0; i < count; ++i) PrepareWork(*s, written + i == 0, &held.blocks[i]);
  // Task i codes channel i % nc of the round's block i / nc.
  const auto code = [&](int i) {
    KuvBlocksHeld::Block& b = held.blocks[static_cast<std::size_t>(i / nc)];
    b.coded[static_cast<std::size_t>(i % nc)] = CodeChannel(s, &b, written + i / nc, i % nc);
  };
  if (SharesCoding(*s) && s->CoderHelper) {
    s->CoderHelper->ShareChains(count * nc, nc, code);
  } else {
    for (int i = 0; i < count * nc; ++i) code(i);
  }
  for (int i = 0; i < count; ++i) {
    const OSErr err = StoreBlock(s, held.blocks[static_cast<std::size_t>(i)]);
    if (err) return err;
  }
  return kNoErr;
}

}  // namespace vz
