// Compressing a block: precision drop, per-channel search and coding,
// verification, records.
#include <cstring>

#include "codec/block_codec.h"
#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "codec/kuv_parameter_search.h"
#include "sound/byte_order.h"
#include "sound/file_io.h"
#include "sound/sample_form.h"

namespace vz {
namespace {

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

OSErr WriteFrameCount(SoundInfo* s) {
  std::uint8_t record[kKuvRecordHeadBytes + 4];
  StoreRecordHead({kFrameCountTag, 0, 0, 4}, record);
  StoreBE32(record + kKuvRecordHeadBytes, static_cast<std::uint32_t>(s->FramesInBuffer));
  if (!WriteExactly(s->File.get(), record, sizeof record)) return kRecordWriteShort;
  s->FramesPerBlock = s->FramesInBuffer;
  s->FilePos += static_cast<std::int32_t>(sizeof record);
  return kNoErr;
}

OSErr WriteChannel(SoundInfo* s, int ch, int m) {
  const int nc = s->sd.numChannels;
  const std::uint8_t* channel = s->Buffer.get() + ch * (m / 8);
  const std::int32_t frames = s->FramesInBuffer;
  const CoderBlockSettings& settings = s->Coder.block;
  const CodingChoice choice =
      SearchParameters({channel, frames, m, nc, s->Lastg[ch], s->Lastt[ch], s->ncheads,
                        settings.effort.BestSpeed, settings.effort.RealTime, settings.smallest});
  int g = choice.g;
  const int t = choice.t;
  if (s->Coder.trace) s->Coder.trace(ch, g, t);

  std::uint8_t* record = s->xBuffer1.data();
  std::uint8_t* coded = record + kKuvRecordHeadBytes;
  const std::size_t room = s->xBuffer1.size() - kKuvRecordHeadBytes;
  std::int32_t size = sDoKUV(channel, coded, room, frames, m, g, t, nc);
  // Incompressible: at g = m every value goes at full width.
  if (size > frames * m / 8) {
    g = m;
    size = sDoKUV(channel, coded, room, frames, m, g, t, nc);
  }
  s->Lastg[ch] = static_cast<std::int16_t>(g);
  s->Lastt[ch] = static_cast<std::int16_t>(t);

  if (settings.verify &&
      vUnDoKUV(coded, static_cast<std::size_t>(size), channel, frames, m, g, t, nc) != kNoErr) {
    error(kBadCompressedRecord);
  }
  // The length field holds 16 bits; a longer record would corrupt the file.
  if (size > kKuvMaxRecordBytes) return kProgramBug;

  StoreRecordHead({static_cast<std::int8_t>(ch), g, t, static_cast<std::uint16_t>(size)}, record);
  const auto bytes = static_cast<std::size_t>(kKuvRecordHeadBytes + size);
  if (!WriteExactly(s->File.get(), record, bytes)) return kRecordWriteShort;
  s->FilePos += static_cast<std::int32_t>(bytes);
  return kNoErr;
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
  if (s->FramesInBuffer != s->FramesPerBlock) {
    const OSErr err = WriteFrameCount(s);
    if (err) return err;
  }
  if (m == 8) FixupAiffBit(s->Buffer.get(), s->FramesInBuffer * nc);

  const std::size_t needed = kKuvRecordHeadBytes + KuvMaxCodedBytes(s->FramesInBuffer, m);
  if (s->xBuffer1.size() < needed) {
    s->xBuffer1.resize(needed);
    s->xBufferSize = static_cast<std::int32_t>((needed + 1) / 2);
  }
  for (int ch = 0; ch < nc; ++ch) {
    const OSErr err = WriteChannel(s, ch, m);
    if (err) return err;
  }
  s->cheads.push_back(s->FilePos);
  s->ncheads = static_cast<std::int32_t>(s->cheads.size()) - 1;
  s->mcheads = static_cast<std::int32_t>(s->cheads.capacity());
  s->FileSize = s->FilePos;
  return kNoErr;
}

}  // namespace vz
