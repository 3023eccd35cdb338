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

// Copies a channel decoded on its own into its place among the frames.
template <class Sample>
void Interleave(const Sample* plane, std::int32_t frames, Sample* out, int nc) {
  for (std::int32_t i = 0; i < frames; ++i) out[std::ptrdiff_t{i} * nc] = plane[i];
}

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

// Room for `more` bytes after the first `used` of the work buffer, which
// holds the block's records one after another.
std::uint8_t* WorkRoom(SoundInfo* s, std::size_t used, std::size_t more) {
  if (used + more > s->xBuffer1.size()) {
    s->xBufferSize = static_cast<std::int32_t>((used + more) / 2 + 1000);
    s->xBuffer1.resize(2 * static_cast<std::size_t>(s->xBufferSize));
  }
  return s->xBuffer1.data() + used;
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

// An integrity record with its mark is checked; one whose checksum matches
// although the mark does not is the writer's with a damaged mark. Anything
// else is another writer's control record and means nothing here.
bool IntegrityFails(SoundInfo* s, const Integrity& integrity, int m, std::size_t used) {
  if (!integrity.present) return false;
  const auto sampleBytes =
      static_cast<std::size_t>(s->FramesPerBlock) * s->sd.numChannels * (m / 8);
  const std::size_t covered = used - integrity.coveredFrom;
  const bool matches =
      BlockChecksum(s->Buffer.get(), sampleBytes, s->xBuffer1.data() + integrity.coveredFrom,
                    covered) == integrity.payload.checksum;
  if (!integrity.payload.marked) return matches;
  if (!matches || !integrity.headClean ||
      integrity.payload.frames != std::uint32_t(integrity.framesBefore)) {
    return true;
  }
  ++s->CheckedBlocks;
  return false;
}

// A channel record read into the work buffer, not yet decoded.
struct ChannelRecord {
  std::size_t payload;  // offset in the work buffer, which may move as it grows
  std::uint16_t length;
  int channel, g, t;
  std::int32_t frames;  // the block's frame count when the record came
};

OSErr DecodeRecord(SoundInfo* s, const ChannelRecord& r, int m, std::uint8_t* out, int stride) {
  return sUnDoKUV(s->xBuffer1.data() + r.payload, r.length, out, r.frames, m, r.g, r.t, stride);
}

// Decodes the block's channel records into Buffer; true if any was
// malformed. With a helper thread, every second record is decoded there into
// a buffer of its own and copied into place afterwards: decoding straight
// into the interleaved frames from two threads would have both writing the
// same cache lines all the time.
bool DecodeRecords(SoundInfo* s, const std::vector<ChannelRecord>& records, int m) {
  const int nc = s->sd.numChannels;
  const auto at = [&](const ChannelRecord& r) { return s->Buffer.get() + r.channel * (m / 8); };
  std::vector<bool> seen(static_cast<std::size_t>(nc));
  bool repeated = false;
  for (const ChannelRecord& r : records) {
    repeated |= seen[r.channel];
    seen[r.channel] = true;
  }
  // A channel twice is decoded in turn, so the later record wins as it
  // would have alone.
  const bool shared = s->Coder.threads >= 2 && records.size() >= 2 && !repeated;
  if (shared && !s->CoderHelper) s->CoderHelper = HelperThread::TryStart();
  if (!shared || !s->CoderHelper) {
    bool failed = false;
    for (const ChannelRecord& r : records) failed |= DecodeRecord(s, r, m, at(r), nc) != kNoErr;
    return failed;
  }
  const std::size_t helped = records.size() / 2;
  std::vector<std::vector<std::uint8_t>>& planes = s->DecodedPlanes;
  if (planes.size() < helped) planes.resize(helped);
  for (std::size_t i = 0; i < helped; ++i) {
    planes[i].resize(static_cast<std::size_t>(records[2 * i + 1].frames) * (m / 8));
  }
  bool helperFailed = false;
  s->CoderHelper->Run([&] {
    for (std::size_t i = 0; i < helped; ++i) {
      helperFailed |= DecodeRecord(s, records[2 * i + 1], m, planes[i].data(), 1) != kNoErr;
    }
  });
  bool failed = false;
  for (std::size_t i = 0; i < records.size(); i += 2) {
    failed |= DecodeRecord(s, records[i], m, at(records[i]), nc) != kNoErr;
  }
  s->CoderHelper->Wait();
  for (std::size_t i = 0; i < helped; ++i) {
    const ChannelRecord& r = records[2 * i + 1];
    if (m == 8) {
      Interleave(planes[i].data(), r.frames, at(r), nc);
    } else {
      Interleave(reinterpret_cast<const std::int16_t*>(planes[i].data()), r.frames,
                 reinterpret_cast<std::int16_t*>(at(r)), nc);
    }
  }
  return failed || helperFailed;
}

// One block's records as read into the work buffer, not yet decoded.
struct BlockRecords {
  Integrity integrity;
  std::vector<ChannelRecord> channels;
  std::size_t used = 0;  // bytes of the work buffer they fill
};

// Reads a block's records into the work buffer, following its frame-count
// and control records. Sets *damaged for what a checked reader finds.
OSErr CollectRecords(SoundInfo* s, BlockRecords* block, bool* damaged) {
  std::FILE* file = s->File.get();
  const int nc = s->sd.numChannels;
  Integrity& integrity = block->integrity;
  std::size_t& used = block->used;
  for (int ch = 0; ch < nc;) {
    std::uint8_t* b = WorkRoom(s, used, kKuvRecordHeadBytes);
    if (!ReadExactly(file, b, kKuvRecordHeadBytes)) return kEndOfFile;
    s->FilePos += kKuvRecordHeadBytes;
    const RecordHead head = ParseRecordHead(b);
    if (head.tag != kFrameCountTag && (head.tag < 0 || head.tag >= nc)) return kDataCorrupted;
    if (head.tag == kFrameCountTag && head.length != 4) return kDataCorrupted;
    const std::uint8_t param = b[1];
    std::uint8_t* payload = WorkRoom(s, used + kKuvRecordHeadBytes, head.length);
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
  return kNoErr;
}

// Reads the block's records into the work buffer, then decodes the channel
// records. Sets *damaged for what a checked reader finds.
OSErr ReadRecords(SoundInfo* s, int m, bool* damaged) {
  // A channel whose record is missing stays silent: 0, or 0x80 in the
  // stored 8-bit form.
  std::memset(s->Buffer.get(), m == 8 ? 0x80 : 0, static_cast<std::size_t>(s->BufferSize));
  BlockRecords block;
  const OSErr err = CollectRecords(s, &block, damaged);
  if (err) return err;
  if (s->Coder.trace) {
    for (const ChannelRecord& r : block.channels) s->Coder.trace(r.channel, r.g, r.t);
  }
  *damaged |= DecodeRecords(s, block.channels, m);
  *damaged |= IntegrityFails(s, block.integrity, m, block.used);
  return kNoErr;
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

  bool damaged = false;
  const OSErr err = ReadRecords(s, m, &damaged);
  if (err) {
    s->FramesRemaining = 0;
    return err;
  }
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
  return CollectRecords(s, &block, &damaged);
}

}  // namespace vz
