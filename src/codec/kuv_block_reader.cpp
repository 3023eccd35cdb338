// Decoding a block: records to channels, then back to the internal sample
// form and scale. Every field of a record is checked before it is used.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/block_checksum.h"
#include "codec/block_codec.h"
#include "codec/kuv_blocks.h"
#include "platform/helper_thread.h"
#include "sound/byte_order.h"
#include "sound/file_io.h"
#include "sound/sample_form.h"

namespace vz {
namespace {

// A frame count from a record: it must fit the block buffer.
OSErr SetFramesPerBlock(SoundInfo* s, std::uint32_t frames) {
  const std::int32_t capacity = s->BufferSize / s->BytesPerFrame;
  if (frames == 0 || frames > static_cast<std::uint32_t>(capacity)) return kDataCorrupted;
  s->FramesPerBlock = static_cast<std::int32_t>(frames);
  return kNoErr;
}

// Averages each sample with the running average of those before it: the
// steps of a 6-bit or coarser signal become gentler. Mono and stereo only.
void Smooth(std::int8_t* samples, std::int32_t frames, int channels) {
  if (channels == 1) {
    int v = samples[0];
    for (std::int32_t j = 1; j < frames; ++j) {
      v = (v + samples[j]) >> 1;
      samples[j - 1] = static_cast<std::int8_t>(v);
    }
  } else if (channels == 2) {
    int left = samples[0], right = samples[1];
    for (std::int32_t k = 1; k < frames; ++k) {
      left = (left + samples[2 * k]) >> 1;
      right = (right + samples[2 * k + 1]) >> 1;
      samples[2 * k] = static_cast<std::int8_t>(left);
      samples[2 * k + 1] = static_cast<std::int8_t>(right);
    }
  }
}

// Room for `more` bytes after the first `used` of a work buffer, which
// holds a block's records one after another.
std::uint8_t* WorkRoom(std::vector<std::uint8_t>* work, std::size_t used, std::size_t more) {
  if (used + more > work->size()) work->resize(used + more + 2000);
  return work->data() + used;
}

// The first control record of a block with an integrity record's length,
// and where the records it covers start.
struct Integrity {
  bool present = false;
  IntegrityPayload payload;
  bool headClean = false;  // tag 0, parameter 0, as the writer makes it
  std::int32_t framesBefore = 0;
  std::size_t coveredFrom = 0;
};

// A channel record read into a work buffer, not yet decoded.
struct ChannelRecord {
  std::size_t payload;  // offset in the work buffer, which may move as it grows
  std::uint16_t length;
  int channel, g, t;
  std::int32_t frames;  // the block's frame count when the record came
};

// One block's records as read into a work buffer, not yet decoded.
struct BlockRecords {
  Integrity integrity;
  std::vector<ChannelRecord> channels;
  std::size_t used = 0;     // bytes of the work buffer they fill
  std::int32_t frames = 0;  // the block's frame count after its records
};

// What checking a decoded block found.
struct BlockFindings {
  bool damaged = false;  // records that could not have come from the writer
  bool checked = false;  // its integrity record matched

  // What decoding found, after what reading the records found.
  void AddDecoded(const BlockFindings& decoded) {
    damaged |= decoded.damaged;
    checked = decoded.checked;
  }
};

// An integrity record with its mark is checked; one whose checksum matches
// although the mark does not is the writer's with a damaged mark. Anything
// else is another writer's control record and means nothing here.
BlockFindings CheckIntegrity(const SoundInfo& s, const BlockRecords& block,
                             const std::uint8_t* work, int m, const std::uint8_t* samples) {
  const Integrity& integrity = block.integrity;
  if (!integrity.present) return {};
  const auto sampleBytes = static_cast<std::size_t>(block.frames) * s.sd.numChannels * (m / 8);
  const std::size_t covered = block.used - integrity.coveredFrom;
  const bool matches = BlockChecksum(samples, sampleBytes, work + integrity.coveredFrom, covered) ==
                       integrity.payload.checksum;
  if (!integrity.payload.marked) return {matches, false};
  if (!matches || !integrity.headClean ||
      integrity.payload.frames != std::uint32_t(integrity.framesBefore)) {
    return {true, false};
  }
  return {false, true};
}

// Decodes the block's channel records into `samples` (a block buffer's
// size) and checks them. A channel whose record is missing stays silent: 0,
// or 0x80 in the stored 8-bit form. A channel twice is decoded in turn, so
// the later record wins.
BlockFindings DecodeBlock(const SoundInfo& s, const BlockRecords& block, const std::uint8_t* work,
                          int m, std::uint8_t* samples) {
  const int nc = s.sd.numChannels;
  std::memset(samples, m == 8 ? 0x80 : 0, static_cast<std::size_t>(s.BufferSize));
  bool failed = false;
  for (const ChannelRecord& r : block.channels) {
    failed |= sUnDoKUV(work + r.payload, r.length, samples + r.channel * (m / 8), r.frames, m, r.g,
                       r.t, nc) != kNoErr;
  }
  BlockFindings found = CheckIntegrity(s, block, work, m, samples);
  found.damaged |= failed;
  return found;
}

// Reads a block's records into `work`, following its frame-count and
// control records. Sets *damaged for what a checked reader finds.
OSErr CollectRecords(SoundInfo* s, std::vector<std::uint8_t>* work, BlockRecords* block,
                     bool* damaged) {
  std::FILE* file = s->File.get();
  const int nc = s->sd.numChannels;
  Integrity& integrity = block->integrity;
  std::size_t& used = block->used;
  for (int ch = 0; ch < nc;) {
    std::uint8_t* b = WorkRoom(work, used, kKuvRecordHeadBytes);
    if (!ReadExactly(file, b, kKuvRecordHeadBytes)) return kEndOfFile;
    s->FilePos += kKuvRecordHeadBytes;
    const RecordHead head = ParseRecordHead(b);
    if (head.tag != kFrameCountTag && (head.tag < 0 || head.tag >= nc)) return kDataCorrupted;
    if (head.tag == kFrameCountTag && head.length != 4) return kDataCorrupted;
    const std::uint8_t param = b[1];
    std::uint8_t* payload = WorkRoom(work, used + kKuvRecordHeadBytes, head.length);
    if (!ReadExactly(file, payload, head.length)) return kEndOfFile;
    s->FilePos += head.length;
    used += kKuvRecordHeadBytes + head.length;

    if (head.tag == kFrameCountTag) {
      if (param != 0) *damaged = true;
      const OSErr err = SetFramesPerBlock(s, LoadBE32(payload));
      if (err) return err;
    } else if (head.g == 0) {
      if (head.length == 0) continue;
      if (head.length < 4) return kDataCorrupted;
      if (head.length == kIntegrityPayloadBytes && !integrity.present) {
        integrity.present = true;
        integrity.payload = ParseIntegrityPayload(payload);
        integrity.headClean = head.tag == 0 && param == 0;
        integrity.framesBefore = s->FramesPerBlock;
        integrity.coveredFrom = used;
      }
      const OSErr err = SetFramesPerBlock(s, LoadLE32(payload));
      if (err) return err;
    } else {
      // Records come in channel order: one out of order, or a channel
      // skipped, cannot come from a writer.
      if (head.tag != ch) *damaged = true;
      block->channels.push_back(
          {used - head.length, head.length, head.tag, head.g, head.t, s->FramesPerBlock});
      ch = head.tag + 1;
    }
  }
  block->frames = s->FramesPerBlock;
  return kNoErr;
}

void Trace(const SoundInfo& s, const BlockRecords& block) {
  if (!s.Coder.trace) return;
  for (const ChannelRecord& r : block.channels) s.Coder.trace(r.channel, r.g, r.t);
}

// A block as ReadKUVBlock delivers it: read and decoded into Buffer, or
// the error that stopped it.
struct BlockOutcome {
  OSErr err = kNoErr;
  BlockFindings found;
};

BlockOutcome ReadOneBlock(SoundInfo* s, int m) {
  BlockRecords block;
  BlockOutcome outcome;
  outcome.err = CollectRecords(s, &s->xBuffer1, &block, &outcome.found.damaged);
  if (outcome.err) return outcome;
  Trace(*s, block);
  outcome.found.AddDecoded(DecodeBlock(*s, block, s->xBuffer1.data(), m, s->Buffer.get()));
  return outcome;
}

}  // namespace

// Blocks read ahead of the caller and decoded on the stream's two threads,
// one block to a task: a block's channels alone are too little work to be
// worth a hand-over. Each keeps what reading it left in the stream (its
// frame count and file position), restored as it is delivered, so the
// caller sees each block exactly as if it had been read on its own.
struct KuvBlocksAhead {
  struct Block {
    std::vector<std::uint8_t> work;
    BlockRecords records;
    BlockOutcome outcome;
    std::int32_t framesPerBlock = 0;
    std::int32_t filePos = 0;
    // A block buffer's size (the stream's are all one size until its
    // header is read again, which starts the blocks ahead anew). Delivered
    // by trading places with the stream's Buffer, not by copying: the
    // copy, of samples mostly decoded on the other core, cost 4-5 % of
    // the decode.
    std::shared_ptr<std::uint8_t[]> samples;
  };
  std::vector<Block> blocks;
  std::size_t count = 0;  // read in this round
  std::size_t next = 0;   // the next to deliver
};

namespace {

// Decoded samples read ahead at most: a round of blocks is this much
// memory, and 16 blocks are enough to make each hand-over worth its cost.
constexpr std::int64_t kAheadBytes = 512 * 1024;
constexpr int kMostBlocksAhead = 16;

int BlocksAheadFor(const SoundInfo& s) {
  return static_cast<int>(std::min<std::int64_t>(kMostBlocksAhead, kAheadBytes / s.BufferSize));
}

// Reads the next round of blocks, stopping after the one that ends the
// sound or fails, and decodes them on both threads.
void ReadRoundAhead(SoundInfo* s, int m, KuvBlocksAhead* ahead) {
  ahead->blocks.resize(static_cast<std::size_t>(BlocksAheadFor(*s)));
  ahead->count = ahead->next = 0;
  std::int32_t remaining = s->FramesRemaining;
  for (KuvBlocksAhead::Block& b : ahead->blocks) {
    b.records = BlockRecords{};
    b.outcome = BlockOutcome{};
    b.outcome.err = CollectRecords(s, &b.work, &b.records, &b.outcome.found.damaged);
    b.framesPerBlock = s->FramesPerBlock;
    b.filePos = s->FilePos;
    if (!b.samples) b.samples.reset(new std::uint8_t[static_cast<std::size_t>(s->BufferSize)]);
    ++ahead->count;
    remaining = std::max(remaining - s->FramesPerBlock, 0);
    if (b.outcome.err || remaining == 0) break;
  }
  s->CoderHelper->Share(static_cast<int>(ahead->count), [&](int i) {
    KuvBlocksAhead::Block& b = ahead->blocks[static_cast<std::size_t>(i)];
    if (b.outcome.err) return;
    b.outcome.found.AddDecoded(DecodeBlock(*s, b.records, b.work.data(), m, b.samples.get()));
  });
}

BlockOutcome NextBlockAhead(SoundInfo* s, int m) {
  if (!s->BlocksAhead) s->BlocksAhead = std::make_shared<KuvBlocksAhead>();
  KuvBlocksAhead& ahead = *s->BlocksAhead;
  if (ahead.next == ahead.count) ReadRoundAhead(s, m, &ahead);
  KuvBlocksAhead::Block& b = ahead.blocks[ahead.next++];
  s->FramesPerBlock = b.framesPerBlock;
  s->FilePos = b.filePos;
  if (b.outcome.err) return b.outcome;
  Trace(*s, b.records);
  // Whoever shares the stream's Buffer (a conversion's output) takes it
  // again after each read.
  s->Buffer.swap(b.samples);
  return b.outcome;
}

// Reading ahead needs a second thread and room for two blocks at least.
bool ReadsAhead(SoundInfo* s) {
  if (s->Coder.threads < 2 || BlocksAheadFor(*s) < 2) return false;
  if (!s->CoderHelper) s->CoderHelper = HelperThread::TryStart();
  return s->CoderHelper != nullptr;
}

void EnsureWorkBuffer(SoundInfo* s) {
  if (s->xBuffer1.empty()) {
    s->xBufferSize = kKuvWorkBufferHalfBytes;
    s->xBuffer1.assign(2 * static_cast<std::size_t>(s->xBufferSize), 0);
  }
}

}  // namespace

void LeftShift8(std::uint8_t* tbuf, std::int32_t nbytes, int Loss) {
  for (std::int32_t i = 0; i < nbytes; ++i) tbuf[i] = static_cast<std::uint8_t>(tbuf[i] << Loss);
}

void LeftShift16(std::uint8_t* tbuf, std::int32_t nbytes, int Loss) {
  for (std::int32_t i = 0; i + 1 < nbytes; i += 2) {
    std::uint16_t v;
    std::memcpy(&v, tbuf + i, 2);
    v = static_cast<std::uint16_t>(v << Loss);
    std::memcpy(tbuf + i, &v, 2);
  }
}

OSErr ReadKUVBlock(SoundInfo* s) {
  EnsureWorkBuffer(s);
  s->FramesInBuffer = 0;
  const int precision = s->sd.sampleSize;
  const int m = precision <= 8 ? 8 : 16;
  const int loss = m - precision;

  const BlockOutcome outcome = ReadsAhead(s) ? NextBlockAhead(s, m) : ReadOneBlock(s, m);
  if (outcome.err) {
    s->FramesRemaining = 0;
    return outcome.err;
  }
  bool damaged = outcome.found.damaged;
  if (outcome.found.checked) ++s->CheckedBlocks;
  const std::int32_t bytes = s->BytesPerFrame * s->FramesPerBlock;
  if (m == 8) FixupAiffBit(s->Buffer.get(), bytes);
  if (loss != 0 && m == 8) {
    LeftShift8(s->Buffer.get(), bytes, loss);
    if (loss > 1) {
      Smooth(reinterpret_cast<std::int8_t*>(s->Buffer.get()), s->FramesPerBlock, s->sd.numChannels);
    }
  } else if (loss != 0) {
    LeftShift16(s->Buffer.get(), bytes, loss);
  }
  s->FramesInBuffer = s->FramesPerBlock;
  // The blocks add up to the header's count and the last one ends where the
  // block table starts: a block that overruns either was misread.
  if (s->FramesInBuffer > s->FramesRemaining) damaged = true;
  s->FramesRemaining = std::max(s->FramesRemaining - s->FramesInBuffer, 0);
  s->FramesDone += s->FramesInBuffer;
  if (s->FramesRemaining == 0 && s->Offset != 0 && !s->Incomplete && s->FilePos != s->Offset) {
    damaged = true;
  }
  if (damaged) ++s->DamagedBlocks;
  return kNoErr;
}

OSErr SkipKUVBlock(SoundInfo* s) {
  EnsureWorkBuffer(s);
  BlockRecords block;
  bool damaged = false;
  return CollectRecords(s, &s->xBuffer1, &block, &damaged);
}

}  // namespace vz
