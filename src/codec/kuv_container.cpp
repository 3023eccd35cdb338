// KUV header and block table.
#include "codec/kuv_container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "codec/block_codec.h"
#include "codec/kuv_blocks.h"
#include "codec/kuv_tag_record.h"
#include "sound/aiff.h"
#include "sound/byte_order.h"
#include "sound/chunk_walk.h"
#include "sound/extended_float.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/stream_geometry.h"

namespace vz {
namespace {

constexpr int kTableFloorFirst = 2;
constexpr int kTableFloorLast = 9;
constexpr int kTableGiveUpBytes = 20;

void BuildHeader(const SoundInfo& s, std::uint8_t* h) {
  const auto loss = s.Coder.loss;
  std::memcpy(h, "FORM", 4);
  StoreBE32(h + 4, static_cast<std::uint32_t>(s.FileSize - 8));
  std::memcpy(h + 8, "kuvACOMM", 8);
  StoreBE32(h + 16, 18);
  StoreBE16(h + 20, static_cast<std::uint16_t>(s.sd.numChannels));
  StoreBE32(h + 22, static_cast<std::uint32_t>(s.FramesInSound));
  StoreBE16(h + 26, static_cast<std::uint16_t>(s.sd.sampleSize - loss));
  DoubleToBigEndianX80(s.FramesPerSecond, h + 28);
  std::memcpy(h + 38, "SSND", 4);
  StoreBE32(h + 42, static_cast<std::uint32_t>(s.FileSize - 46));
  StoreBE32(h + 46, static_cast<std::uint32_t>(s.Offset));
  StoreBE32(h + 50, static_cast<std::uint32_t>(s.oFramesPerBlock));
}

OSErr WriteHeaderImage(SoundInfo* s) {
  std::uint8_t header[kKuvHeaderBytes];
  BuildHeader(*s, header);
  if (!SeekTo(s->File.get(), 0)) return kPositionError;
  if (!WriteExactly(s->File.get(), header, sizeof header)) return kIOError;
  s->FilePos = kKuvHeaderBytes;
  return kNoErr;
}

OSErr StartFile(SoundInfo* s) {
  s->mcheads = s->FramesInSound / std::max(s->FramesPerBlock, 1) + 10;
  s->cheads.reserve(static_cast<std::size_t>(s->mcheads));
  s->cheads.assign(1, kKuvHeaderBytes);
  s->ncheads = 0;
  s->Offset = 0;
  // Until the table is written the sizes describe a header with no blocks.
  s->FileSize = kKuvHeaderBytes;
  return WriteHeaderImage(s);
}

// The table's width floor: the smallest coding from g = 2 up, giving up
// once a floor codes more than 20 bytes worse than the best.
int ChooseTableFloor(const SoundInfo& s, std::int32_t values) {
  std::int32_t best = 0x7FFFFF;
  int chosen = kTableFloorFirst;
  for (int g = kTableFloorFirst; g <= kTableFloorLast; ++g) {
    const std::int32_t size = tsDoKUV(s.cheads.data(), values, 32, -g, 1, 1);
    if (size < best) {
      best = size;
      chosen = g;
    } else if (size > best + kTableGiveUpBytes) {
      break;
    }
  }
  return chosen;
}

OSErr FinishFile(SoundInfo* s) {
  s->Offset = s->FilePos;
  const auto values = static_cast<std::int32_t>(s->cheads.size());
  const int g = ChooseTableFloor(*s, values);
  std::vector<std::uint8_t> table(1 + KuvMaxCodedBytes(values, 32));
  table[0] = static_cast<std::uint8_t>(-g);
  const std::int32_t coded =
      sDoKUV(s->cheads.data(), table.data() + 1, table.size() - 1, values, 32, -g, 1, 1);
  if (s->Coder.block.verify && vUnDoKUV(table.data() + 1, static_cast<std::size_t>(coded),
                                        s->cheads.data(), values, 32, -g, 1, 1) != kNoErr) {
    ++s->DamagedBlocks;  // the table is the file's last block, in a sense
  }
  if (!SeekTo(s->File.get(), s->FilePos) ||
      !WriteExactly(s->File.get(), table.data(), static_cast<std::size_t>(coded) + 1)) {
    return kIOError;
  }
  return WriteHeaderImage(s);
}

// A file its writer has not finished counts no frame in its header yet but
// holds blocks. A finished file of no block has neither blocks nor a table.
bool Unfinished(const SoundInfo& s) {
  return s.FramesInSound == 0 && s.FileSize > s.FilePos;
}

// Walks the whole blocks from the first record on without decoding them,
// leaving the stream as it was: their frames, and whether they end where
// the file does (else a record no writer makes stopped the walk).
struct WholeBlocks {
  std::int64_t frames = 0;
  bool toFileEnd = false;
};

WholeBlocks WalkWholeBlocks(SoundInfo* s) {
  const std::int32_t first = s->FilePos;
  const std::int32_t framesPerBlock = s->FramesPerBlock;
  WholeBlocks whole;
  OSErr err = SeekTo(s->File.get(), first) ? kNoErr : kEndOfFile;
  while (!err && s->FilePos < s->FileSize) {
    err = SkipKUVBlock(s);
    if (!err) whole.frames += s->FramesPerBlock;
  }
  whole.toFileEnd = err == kNoErr || err == kEndOfFile;
  s->FilePos = first;
  s->FramesPerBlock = framesPerBlock;
  return whole;
}

// A file that ends before its block table was cut short, unless its blocks
// run into something else (a table where the header does not say). Either
// kind is read as far as its whole blocks go.
void MarkIncomplete(SoundInfo* s) {
  const bool unfinished = Unfinished(*s);
  if (!unfinished && !(s->Offset > 0 && s->FileSize <= s->Offset)) return;
  const WholeBlocks whole = WalkWholeBlocks(s);
  if (!unfinished && !whole.toFileEnd) return;
  s->Incomplete = true;
  s->FramesInSound = s->FramesRemaining =
      static_cast<std::int32_t>(std::min<std::int64_t>(whole.frames, INT32_MAX));
  s->SecsInSound = s->FramesInSound / s->FramesPerSecond;
}

}  // namespace

OSErr CheckKUVLimits(const SoundInfo& out) {
  if (out.sd.numChannels > kKuvMaxChannels) {
    return Refuse(kUnsupportedFileType, std::to_string(out.sd.numChannels) +
                                            " channels: a KUV file holds at most " +
                                            std::to_string(kKuvMaxChannels));
  }
  // An incompressible channel is stored whole; its record must still fit
  // the 16-bit length field.
  const int stored = out.sd.sampleSize - out.Coder.loss <= 8 ? 1 : 2;
  if (std::int64_t{out.FramesPerBlock} * stored + 8 > kKuvMaxRecordBytes) {
    char why[96];
    // A block holds a tenth of a second.
    std::snprintf(why, sizeof why, "%.0f Hz: KUV stores %d-bit sound up to about %d KHz",
                  out.FramesPerSecond, stored * 8, (kKuvMaxRecordBytes - 8) / stored / 100);
    return Refuse(kUnsupportedFileType, why);
  }
  return kNoErr;
}

OSErr WriteKUVHeader(SoundInfo* s) {
  return s->cheads.empty() ? StartFile(s) : FinishFile(s);
}

OSErr ReadKUVHeader(SoundInfo* s) {
  // ReadHeader has measured the file.
  if (s->FileSize < kKuvMinFileBytes) return kEndOfFile;
  std::FILE* file = s->File.get();
  std::uint8_t form[12];
  if (!SeekTo(file, 0) || !ReadExactly(file, form, sizeof form)) return kEndOfFile;
  if (std::memcmp(form, "FORM", 4) != 0) return kUnknownFileType;
  if (std::memcmp(form + 8, "kuvA", 4) != 0) return kUnsupportedFileType;

  ChunkHead comm;
  std::uint8_t b[kCommonFieldBytes];
  if (!FindChunk(file, 12, ByteOrder::kBig, "COMM", &comm, OddLength::kUnpadded) ||
      !ReadExactly(file, b, sizeof b)) {
    return kEndOfFile;
  }
  const CommonFields common = ParseCommonFields(b);
  if (common.channels <= 0 || common.channels > kKuvMaxChannels || common.frames < 0 ||
      common.sampleBits <= 0 || common.sampleBits > kKuvMaxPrecisionBits) {
    return kDataCorrupted;
  }

  ChunkHead ssnd;
  std::uint8_t fields[kSoundFieldBytes];
  const std::int64_t afterComm = comm.dataStart + std::int64_t{comm.size};
  if (!FindChunk(file, afterComm, ByteOrder::kBig, "SSND", &ssnd, OddLength::kUnpadded) ||
      !ReadExactly(file, fields, sizeof fields)) {
    return kDataCorrupted;
  }

  s->sd.numChannels = common.channels;
  s->sd.sampleSize = common.sampleBits;
  s->FramesInSound = s->FramesRemaining = s->AnnouncedFrames = common.frames;
  s->FramesDone = s->FramesInBuffer = 0;
  const OSErr err = SetStreamGeometry(s, common.rate, (common.sampleBits + 7) / 8);
  if (err) return err;
  s->FilePos = s->DataStart = static_cast<std::int32_t>(ssnd.dataStart + kSoundFieldBytes);
  s->DataEnd = s->FileSize;
  s->Offset = static_cast<std::int32_t>(LoadBE32(fields));
  s->BlockSize = static_cast<std::int32_t>(LoadBE32(fields + 4));
  s->CRC = 0;
  s->psyModel = 0;
  s->cheads.clear();
  s->ncheads = 0;
  s->BlocksAhead.reset();
  s->BlockIndex.reset();
  s->DamagedBlocks = 0;
  s->Incomplete = false;
  MarkIncomplete(s);
  ReadKUVTags(s);
  return SeekTo(file, s->FilePos) ? kNoErr : kPositionError;
}

OSErr ReadKUVBlockTable(SoundInfo* s, std::int32_t count, std::vector<std::int32_t>* positions) {
  std::FILE* file = s->File.get();
  const std::int64_t resume = Tell(file);
  const std::int64_t tableBytes = std::int64_t{s->FileSize} - s->Offset;
  if (s->Offset < kKuvHeaderBytes || tableBytes < 1 || count < 1) return kDataCorrupted;
  std::vector<std::uint8_t> table(static_cast<std::size_t>(tableBytes));
  const bool read = SeekTo(file, s->Offset) && ReadExactly(file, table.data(), table.size());
  if (!SeekTo(file, resume) || !read) return kEndOfFile;
  const int g = -static_cast<std::int8_t>(table[0]);
  if (g < kTableFloorFirst || g > kTableFloorLast) return kDataCorrupted;
  positions->assign(static_cast<std::size_t>(count), 0);
  return sUnDoKUV(table.data() + 1, table.size() - 1, positions->data(), count, 32, -g, 1, 1) ==
                 kNoErr
             ? kNoErr
             : kDataCorrupted;
}

}  // namespace vz
