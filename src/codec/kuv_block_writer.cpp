// Compressing a block: precision drop, per-channel search and coding,
// verification, records.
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

// Codes one channel's payload after room for its head at `record`. Touches
// only this channel's state, so channels may be coded at once. A payload
// that does not decode back to its samples is still written, as the rest of
// the file may be worth having.
CodedChannel CodeChannel(SoundInfo* s, int ch, int m, std::uint8_t* record, std::size_t room) {
  const int nc = s->sd.numChannels;
  const std::uint8_t* channel = s->Buffer.get() + ch * (m / 8);
  const std::int32_t frames = s->FramesInBuffer;
  const CoderBlockSettings& settings = s->Coder.block;
  const CodingChoice choice =
      SearchParameters({channel, frames, m, nc, s->Lastg[ch], s->Lastt[ch], s->ncheads,
                        settings.effort.BestSpeed, settings.effort.RealTime, settings.smallest});
  CodedChannel c{choice.g, choice.g, choice.t, 0, true};
  std::uint8_t* coded = record + kKuvRecordHeadBytes;
  room -= kKuvRecordHeadBytes;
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

// Codes every channel of the block, channel ch at `regions` + ch * `room`,
// sharing them with the stream's helper thread when it may use one.
std::vector<CodedChannel> CodeChannels(SoundInfo* s, int m, std::uint8_t* regions,
                                       std::size_t room) {
  const int nc = s->sd.numChannels;
  std::vector<CodedChannel> coded(static_cast<std::size_t>(nc));
  const auto code = [&](int ch) { coded[ch] = CodeChannel(s, ch, m, regions + ch * room, room); };
  const bool shared = s->Coder.threads >= 2 && nc >= 2;
  if (shared && !s->CoderHelper) s->CoderHelper = HelperThread::TryStart();
  if (!shared || !s->CoderHelper) {
    for (int ch = 0; ch < nc; ++ch) code(ch);
    return coded;
  }
  s->CoderHelper->Share(nc, code);
  return coded;
}

OSErr StartStream(SoundInfo* s) {
  s->xBufferSize = kKuvWorkBufferHalfBytes;
  s->xBuffer1.assign(2 * static_cast<std::size_t>(s->xBufferSize), 0);
  s->Lastg.assign(static_cast<std::size_t>(s->sd.numChannels), 0);
  s->Lastt.assign(static_cast<std::size_t>(s->sd.numChannels), 0);
  const OSErr err = WriteKUVHeader(s);
  s->FileSize = s->FilePos;
  return err;
}

}  // namespace

OSErr WriteKUVBlock(SoundInfo* s) {
  if (s->FramesInBuffer == 0) return kNoErr;
  if (s->sd.numChannels > kKuvMaxChannels) return kUnsupportedFileType;
  if (s->FramesDone == 0) {
    const OSErr err = StartStream(s);
    if (err) return err;
  }
  int m = s->sd.sampleSize;
  const int nc = s->sd.numChannels;
  const int loss = s->Coder.loss;
  if (loss != 0) m = DropPrecision(s, m, loss);
  if (m == 8) FixupAiffBit(s->Buffer.get(), s->FramesInBuffer * nc);

  // The block is built whole in the work buffer, its channel records after
  // room for the records that go before them, and written at once. The
  // first block carries the stream's tags, if any.
  if (s->FramesDone == 0) FitTagsToKuvRecord(&s->Tags);
  const std::size_t tagBytes = s->FramesDone == 0 ? KuvTagRecordBytes(*s) : 0;
  const std::size_t lead = kFrameCountRecordBytes + kIntegrityRecordBytes + tagBytes;
  const std::size_t recordRoom = kKuvRecordHeadBytes + KuvMaxCodedBytes(s->FramesInBuffer, m);
  const std::size_t needed = lead + recordRoom * static_cast<std::size_t>(nc);
  if (s->xBuffer1.size() < needed) {
    s->xBuffer1.resize(needed);
    s->xBufferSize = static_cast<std::int32_t>((needed + 1) / 2);
  }
  std::uint8_t* records = s->xBuffer1.data() + lead;
  const std::vector<CodedChannel> coded = CodeChannels(s, m, records, recordRoom);
  // Each record moves down to follow the one before it; none moves up.
  std::size_t recordBytes = 0;
  bool mismatch = false;
  for (int ch = 0; ch < nc; ++ch) {
    const CodedChannel& c = coded[ch];
    if (s->Coder.trace) s->Coder.trace(ch, c.searchedG, c.t);
    // The length field holds 16 bits; a longer record would corrupt the file.
    if (c.size > kKuvMaxRecordBytes) return kProgramBug;
    std::uint8_t* record = records + recordBytes;
    std::memmove(record, records + ch * recordRoom, kKuvRecordHeadBytes + c.size);
    StoreRecordHead({static_cast<std::int8_t>(ch), c.g, c.t, static_cast<std::uint16_t>(c.size)},
                    record);
    recordBytes += kKuvRecordHeadBytes + static_cast<std::size_t>(c.size);
    mismatch |= !c.verified;
  }
  const auto frames = static_cast<std::uint32_t>(s->FramesInBuffer);
  std::uint8_t* start = records - tagBytes;
  if (tagBytes != 0) StoreKuvTagRecord(*s, frames, start);
  if (s->Coder.checksums) {
    // The checksum covers the tag record with the channel records.
    const auto covered = static_cast<std::size_t>(records + recordBytes - start);
    const auto sampleBytes = static_cast<std::size_t>(s->FramesInBuffer) * nc * (m / 8);
    const std::uint64_t checksum = BlockChecksum(s->Buffer.get(), sampleBytes, start, covered);
    start -= kIntegrityRecordBytes;
    StoreIntegrityRecord(start, frames, checksum);
  }
  if (s->FramesInBuffer != s->FramesPerBlock) {
    start -= kFrameCountRecordBytes;
    StoreFrameCountRecord(start, s->FramesInBuffer);
  }
  const auto blockBytes = static_cast<std::size_t>(records + recordBytes - start);
  if (s->FilePos + std::int64_t(blockBytes) > kMaxFileBytes) return kOutputTooLarge;
  if (!WriteExactly(s->File.get(), start, blockBytes)) return kRecordWriteShort;
  s->FramesPerBlock = s->FramesInBuffer;
  s->FilePos += static_cast<std::int32_t>(blockBytes);
  if (mismatch) ++s->DamagedBlocks;
  s->cheads.push_back(s->FilePos);
  s->ncheads = static_cast<std::int32_t>(s->cheads.size()) - 1;
  s->mcheads = static_cast<std::int32_t>(s->cheads.capacity());
  s->FileSize = s->FilePos;
  return kNoErr;
}

}  // namespace vz
