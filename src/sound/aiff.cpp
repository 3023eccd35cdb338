// AIFF header and block reading.
#include "sound/aiff.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sound/byte_order.h"
#include "sound/chunk_walk.h"
#include "sound/extended_float.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/pcm_block.h"
#include "sound/stream_geometry.h"

namespace vz {
namespace {

// The text chunks whose texts are tags, and the tags they become.
struct TextChunk {
  const char* id;
  const char* tag;
};
constexpr TextChunk kTextChunks[] = {
    {"NAME", "INAM"}, {"AUTH", "IART"}, {"(c) ", "ICOP"}, {"ANNO", "ICMT"}};
// Chunks looked at for tags: real files have a handful.
constexpr int kMostChunks = 1024;

// The texts of the text chunks anywhere in the form, each read up to the
// bound on a tag's text.
std::vector<SoundTag> ReadTextChunks(std::FILE* file) {
  std::vector<SoundTag> tags;
  ChunkHead head;
  std::int64_t at = kFormChunkBytes;
  for (int n = 0; n < kMostChunks && ReadChunkHead(file, at, ByteOrder::kBig, &head);
       ++n, at = NextChunkPosition(file, head)) {
    for (const TextChunk& c : kTextChunks) {
      if (!head.Is(c.id)) continue;
      std::vector<std::uint8_t> text(std::min<std::size_t>(head.size, kMaxSoundTagBytes));
      if (ReadExactly(file, text.data(), text.size())) {
        AddSoundTag(&tags, c.tag, text.data(), text.size());
      }
    }
  }
  return tags;
}

// The bytes of an AIFC common chunk after its head, through the
// compression type that follows the AIFF fields.
constexpr int kAifcCommonFieldBytes = kCommonFieldBytes + 4;

// AIFC is refused whatever it holds; the refusal says whether its samples
// are compressed, as its common chunk's compression type tells.
OSErr RefuseAIFC(std::FILE* file) {
  std::string what = "AIFC";
  ChunkHead comm;
  std::uint8_t b[kAifcCommonFieldBytes];
  if (FindChunk(file, kFormChunkBytes, ByteOrder::kBig, "COMM", &comm) && comm.size >= sizeof b &&
      ReadExactly(file, b, sizeof b)) {
    std::string type(reinterpret_cast<const char*>(b + kCommonFieldBytes), 4);
    for (char& c : type) {
      if (c < 0x20 || c > 0x7E) c = '?';  // the bytes of a hostile file, printed
    }
    what = type == "NONE" ? "uncompressed AIFC" : "AIFC of compression type '" + type + "'";
  }
  return RefuseInput(kAIFCRefused, what);
}

OSErr ReadForm(std::FILE* file) {
  std::uint8_t form[kFormChunkBytes];
  if (!SeekTo(file, 0) || !ReadExactly(file, form, sizeof form)) return kEndOfFile;
  if (std::memcmp(form, "FORM", 4) != 0) return kUnknownFileType;
  if (std::memcmp(form + 8, "AIFC", 4) == 0) return RefuseAIFC(file);
  if (std::memcmp(form + 8, "AIFF", 4) != 0) return kUnsupportedFileType;
  return kNoErr;
}

OSErr ReadCommon(std::FILE* file, const ChunkHead& head, CommonFields* common) {
  std::uint8_t b[kCommonFieldBytes];
  if (head.size < kCommonFieldBytes) return kDataCorrupted;
  if (!ReadExactly(file, b, sizeof b)) return kEndOfFile;
  *common = ParseCommonFields(b);
  if (common->sampleBits <= 0 || common->sampleBits > kMaxAiffSampleBits) {
    return RefuseInput(kUnsupportedFileType, std::to_string(common->sampleBits) + "-bit AIFF");
  }
  if (common->channels <= 0) {
    return RefuseInput(kUnsupportedFileType,
                       "AIFF with " + std::to_string(common->channels) + " channels");
  }
  if (common->frames < 0) return kDataCorrupted;
  return kNoErr;
}

}  // namespace

CommonFields ParseCommonFields(const std::uint8_t* bytes) {
  return {static_cast<std::int16_t>(LoadBE16(bytes)),
          static_cast<std::int32_t>(LoadBE32(bytes + 2)),
          static_cast<std::int16_t>(LoadBE16(bytes + 6)), BigEndianX80ToDouble(bytes + 8)};
}

OSErr ReadAIFHeader(SoundInfo* s) {
  // ReadHeader has measured the file.
  if (s->FileSize < kAiffMinFileBytes) return kEndOfFile;
  std::FILE* file = s->File.get();
  OSErr err = ReadForm(file);
  if (err) return err;

  ChunkHead comm;
  if (!FindChunk(file, kFormChunkBytes, ByteOrder::kBig, "COMM", &comm)) return kEndOfFile;
  CommonFields common;
  err = ReadCommon(file, comm, &common);
  if (err) return err;

  // The sound data counts only after the common chunk.
  ChunkHead ssnd;
  if (!FindChunk(file, NextChunkPosition(file, comm), ByteOrder::kBig, "SSND", &ssnd))
    return kDataCorrupted;
  std::uint8_t fields[kSoundFieldBytes];
  if (!SeekTo(file, ssnd.dataStart) || !ReadExactly(file, fields, sizeof fields)) {
    return kDataCorrupted;
  }
  const std::uint32_t offset = LoadBE32(fields);
  const std::int64_t dataStart = ssnd.dataStart + kSoundFieldBytes + offset;
  if (dataStart > s->FileSize) return kDataCorrupted;
  // A writer that never finished the file leaves the length 0 or all ones.
  const bool unfinished = ssnd.size == 0 || ssnd.size == 0xFFFFFFFFu;
  const std::int64_t ssndEnd = unfinished ? s->FileSize : ssnd.dataStart + ssnd.size;

  s->sd.numChannels = common.channels;
  s->sd.sampleSize = common.sampleBits > 8 ? 16 : 8;
  s->FramesInSound = s->FramesRemaining = common.frames;
  s->FramesDone = s->FramesInBuffer = 0;
  err = SetStreamGeometry(s, common.rate, s->sd.sampleSize / 8);
  if (err) return err;
  s->FilePos = s->DataStart = static_cast<std::int32_t>(dataStart);
  // The header's frame count is authoritative: what follows it is not sound.
  s->DataEnd = std::min(ssndEnd, dataStart + std::int64_t{common.frames} * s->BytesPerFrame);
  s->CRC = 0;
  s->Offset = static_cast<std::int32_t>(offset);
  s->BlockSize = static_cast<std::int32_t>(LoadBE32(fields + 4));
  s->psyModel = 0;
  s->Tags = ReadTextChunks(file);
  s->HasChannelMask = false;
  s->ChannelMask = 0;
  return SeekTo(file, s->FilePos) ? kNoErr : kEndOfFile;
}

OSErr ReadAIFBlock(SoundInfo* s) {
  const OSErr err = ReadPCMBlock(s);
  if (s->FramesRemaining == 0) s->FramesInSound = s->FramesDone;
  if (s->sd.sampleSize == 16) {
    std::uint8_t* p = s->Buffer.get();
    const std::int32_t bytes = s->FramesInBuffer * s->BytesPerFrame;
    for (std::int32_t i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
  }
  return err;
}

}  // namespace vz
