// WAV header and block reading and writing.
#include "sound/wav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sound/byte_order.h"
#include "sound/chunk_walk.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "sound/pcm_block.h"
#include "sound/sample_form.h"
#include "sound/stream_geometry.h"

namespace vz {
namespace {

constexpr std::uint32_t kFmtBytesRead = 16;
constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// After the PCM fields of an extensible format chunk: the extension's size
// (22), the valid bits of a sample, the channel mask and the sub-format.
constexpr std::uint16_t kExtensionBytes = 22;
constexpr std::uint32_t kExtensibleFmtBytes = kFmtBytesRead + 2 + kExtensionBytes;
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The part of a LIST chunk read for its tags, and the chunks looked at
// after the sound data: real files have a handful.
constexpr std::uint32_t kMostListBytes = kMaxSoundTagBytes;
constexpr int kMostChunksAfterData = 64;
// A data length a writer leaves when it never came back to finish the file.
constexpr std::uint32_t kUnfinishedLengths[] = {0, 0xFFFFFFFFu};

struct WavFormat {
  std::uint16_t tag = 0;
  std::int16_t channels = 0;
  std::int32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::int16_t bits = 0;
  bool hasChannelMask = false;  // one worth keeping (ChannelMaskWorthKeeping)
  std::uint32_t channelMask = 0;
};

// The sample encodings of other format tags a user is likely to meet, to say
// what a refused file holds.
struct TagName {
  std::uint16_t tag;
  const char* name;
};
constexpr TagName kTagNames[] = {
    {0x0002, "ADPCM"},
    {0x0003, "floating-point"},
    {0x0006, "A-law"},
    {0x0007, "mu-law"},
    {0x0011, "IMA ADPCM"},
    {0x0055, "MP3"},
    {kFormatExtensible, "extensible"},
};

// What a format that is not read is, in the user's words: "24-bit PCM WAV".
std::string Describe(const WavFormat& format) {
  const char* name = nullptr;
  for (const TagName& t : kTagNames) {
    if (t.tag == format.tag) name = t.name;
  }
  char text[96];
  if (format.tag == kFormatPCM && format.channels <= 0) {
    std::snprintf(text, sizeof text, "PCM WAV with %d channels", format.channels);
  } else if (format.tag == kFormatPCM) {
    std::snprintf(text, sizeof text, "%d-bit PCM WAV", format.bits);
  } else if (format.tag == kFormatExtensible) {
    // Extensible PCM of 8 or 16 bits reads as plain PCM: what is refused
    // holds another encoding or width.
    std::snprintf(text, sizeof text, "%d-bit extensible WAV (%d channels)", format.bits,
                  format.channels);
  } else if (name) {
    std::snprintf(text, sizeof text, "%d-bit %s WAV", format.bits, name);
  } else {
    std::snprintf(text, sizeof text, "WAV with format tag 0x%04X", format.tag);
  }
  return text;
}

bool Unfinished(const ChunkHead& data) {
  return std::find(std::begin(kUnfinishedLengths), std::end(kUnfinishedLengths), data.size) !=
         std::end(kUnfinishedLengths);
}

// The extension of an extensible format chunk, the file positioned after
// its PCM fields. PCM samples of 8 or 16 bits make it a plain PCM format
// with a channel mask; another encoding or width leaves it extensible, to
// be refused as such.
OSErr ReadExtension(std::FILE* file, const ChunkHead& head, WavFormat* format) {
  if (head.size < kExtensibleFmtBytes) {
    return RefuseInput(kUnsupportedFileType, Describe(*format) + " whose format chunk holds " +
                                                 std::to_string(head.size) + " bytes");
  }
  std::uint8_t b[kExtensibleFmtBytes - kFmtBytesRead];
  if (!ReadExactly(file, b, sizeof b)) return kEndOfFile;
  const std::uint16_t extension = LoadLE16(b);
  const std::uint16_t validBits = LoadLE16(b + 2);
  if (extension < kExtensionBytes) {
    return RefuseInput(kUnsupportedFileType, Describe(*format) + " with a " +
                                                 std::to_string(extension) + "-byte extension");
  }
  const bool pcm = std::memcmp(b + 8, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
  if (!pcm || (format->bits != 8 && format->bits != 16)) return kNoErr;
  if (validBits == 0 || validBits > format->bits) {
    return RefuseInput(kUnsupportedFileType, Describe(*format) + " of " +
                                                 std::to_string(validBits) + " valid bits");
  }
  format->tag = kFormatPCM;
  const std::uint32_t mask = LoadLE32(b + 4);
  format->hasChannelMask = ChannelMaskWorthKeeping(format->channels, mask);
  if (format->hasChannelMask) format->channelMask = mask;
  return kNoErr;
}

// A LIST chunk of type INFO: a text chunk for each tag, padded to an even
// length (by most writers). What does not lie whole inside the part read is
// passed over.
void ReadInfoList(std::FILE* file, const ChunkHead& head, std::vector<SoundTag>* tags) {
  std::vector<std::uint8_t> list(std::min(head.size, kMostListBytes));
  if (list.size() < 4 || !ReadExactly(file, list.data(), list.size()) ||
      std::memcmp(list.data(), "INFO", 4) != 0) {
    return;
  }
  std::size_t at = 4;
  while (list.size() - at >= 8) {
    const char* id = reinterpret_cast<const char*>(&list[at]);
    const std::uint32_t size = LoadLE32(&list[at + 4]);
    at += 8;
    if (size > list.size() - at) return;
    AddSoundTag(tags, id, &list[at], size);
    at += size;
    // A pad is 0, and no identifier starts with 0.
    if (size % 2 == 1 && at < list.size() && list[at] == 0) ++at;
  }
}

// Tags may follow the sound data; an unfinished data length runs to the
// end of the file, and nothing follows it.
void ReadTagsAfterData(std::FILE* file, const ChunkHead& data, std::vector<SoundTag>* tags) {
  if (Unfinished(data)) return;
  ChunkHead head;
  std::int64_t at = NextChunkPosition(file, data);
  for (int n = 0; n < kMostChunksAfterData && ReadChunkHead(file, at, ByteOrder::kLittle, &head);
       ++n, at = NextChunkPosition(file, head)) {
    if (head.Is("LIST")) ReadInfoList(file, head, tags);
  }
}

OSErr ReadFormatChunk(std::FILE* file, const ChunkHead& head, WavFormat* format) {
  // A format chunk too short for the PCM fields cannot describe PCM.
  if (head.size < kFmtBytesRead) {
    return RefuseInput(kUnsupportedFileType,
                       "WAV whose format chunk holds " + std::to_string(head.size) + " bytes");
  }
  std::uint8_t b[kFmtBytesRead];
  if (!ReadExactly(file, b, sizeof b)) return kEndOfFile;
  format->tag = LoadLE16(b);
  format->channels = static_cast<std::int16_t>(LoadLE16(b + 2));
  format->rate = static_cast<std::int32_t>(LoadLE32(b + 4));
  format->blockAlign = LoadLE16(b + 12);
  format->bits = static_cast<std::int16_t>(LoadLE16(b + 14));
  if (format->tag == kFormatExtensible) {
    const OSErr err = ReadExtension(file, head, format);
    if (err) return err;
  }
  if (format->tag != kFormatPCM || (format->bits != 8 && format->bits != 16) ||
      format->channels <= 0) {
    return RefuseInput(kUnsupportedFileType, Describe(*format));
  }
  return kNoErr;
}

OSErr StartData(SoundInfo* s, const ChunkHead& head, const WavFormat& format,
                std::int32_t factFrames) {
  std::int64_t dataBytes = head.size;
  if (Unfinished(head)) dataBytes = std::max<std::int64_t>(s->FileSize - head.dataStart, 0);
  const std::int64_t frameBytes = std::int64_t{format.channels} * (format.bits / 8);
  const std::int64_t frames = factFrames != 0 ? factFrames : dataBytes / frameBytes;
  if (frames < 0 || frames > INT32_MAX) return kDataCorrupted;

  s->sd.numChannels = format.channels;
  s->sd.sampleSize = format.bits;
  std::memcpy(&s->sd.format, "pcm ", 4);
  s->FramesInSound = s->FramesRemaining = static_cast<std::int32_t>(frames);
  s->FramesDone = s->FramesInBuffer = 0;
  const OSErr err = SetStreamGeometry(s, format.rate, format.bits / 8);
  if (err) return err;
  s->FilePos = s->DataStart = static_cast<std::int32_t>(head.dataStart);
  // A fact chunk that announces fewer frames than the data holds bounds
  // what is read, as the AIFF reader's frame count does: the counts then
  // stay true to the end.
  s->DataEnd = head.dataStart + std::min(dataBytes, frames * frameBytes);
  s->CRC = 0;
  s->Offset = 0;
  s->BlockSize = format.blockAlign;
  s->psyModel = 0;
  return SeekTo(s->File.get(), s->FilePos) ? kNoErr : kEndOfFile;
}

// The tags as a LIST chunk of type INFO: each a text chunk of the text and
// a NUL, padded to an even length.
void AppendInfoList(const std::vector<SoundTag>& tags, std::vector<std::uint8_t>* h) {
  const std::size_t list = h->size();
  h->insert(h->end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O'});
  for (const SoundTag& tag : tags) {
    const auto size = static_cast<std::uint32_t>(tag.text.size() + 1);
    std::string id = tag.id;
    id.resize(4, ' ');
    std::uint8_t head[8];
    std::memcpy(head, id.data(), 4);
    StoreLE32(head + 4, size);
    h->insert(h->end(), head, head + sizeof head);
    h->insert(h->end(), tag.text.begin(), tag.text.end());
    h->push_back(0);
    if (size % 2 == 1) h->push_back(0);
  }
  StoreLE32(h->data() + list + 4, static_cast<std::uint32_t>(h->size() - list - 8));
}

// Everything before the samples, for a file of `fileBytes` in all. Channels
// with a mask take the extensible format, the others the plain one;
// tags go in a LIST chunk before the data, so the header's length is known
// from the start.
std::vector<std::uint8_t> HeaderImage(const SoundInfo& s, std::int32_t fileBytes) {
  const auto channels = static_cast<std::uint16_t>(s.sd.numChannels);
  const auto bits = static_cast<std::uint16_t>(s.sd.sampleSize);
  const auto blockAlign = static_cast<std::uint16_t>((bits * channels + 7) / 8);
  const auto rate = static_cast<std::uint32_t>(s.FramesPerSecond);
  const bool extensible = s.HasChannelMask;

  std::vector<std::uint8_t> h(36);
  std::memcpy(h.data(), "RIFF", 4);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  StoreLE32(h.data() + 16, extensible ? kExtensibleFmtBytes : kFmtBytesRead);
  StoreLE16(h.data() + 20, extensible ? kFormatExtensible : kFormatPCM);
  StoreLE16(h.data() + 22, channels);
  StoreLE32(h.data() + 24, rate);
  StoreLE32(h.data() + 28, blockAlign * rate);
  StoreLE16(h.data() + 32, blockAlign);
  StoreLE16(h.data() + 34, bits);
  if (extensible) {
    std::uint8_t e[kExtensibleFmtBytes - kFmtBytesRead];
    StoreLE16(e, kExtensionBytes);
    StoreLE16(e + 2, bits);
    StoreLE32(e + 4, s.ChannelMask);
    std::memcpy(e + 8, kPcmSubFormat, sizeof kPcmSubFormat);
    h.insert(h.end(), e, e + sizeof e);
  }
  if (!s.Tags.empty()) AppendInfoList(s.Tags, &h);
  h.insert(h.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
  const auto headerBytes = static_cast<std::uint32_t>(h.size());
  StoreLE32(h.data() + 4, static_cast<std::uint32_t>(fileBytes) - 8);
  StoreLE32(h.data() + headerBytes - 4, static_cast<std::uint32_t>(fileBytes) - headerBytes);
  return h;
}

}  // namespace

OSErr ReadWAVHeader(SoundInfo* s) {
  // ReadHeader has measured the file.
  if (s->FileSize < kWavMinFileBytes) return kEndOfFile;
  std::FILE* file = s->File.get();

  WavFormat format;
  bool haveFormat = false;
  std::int32_t factFrames = 0;
  std::vector<SoundTag> tags;
  ChunkHead head;
  for (std::int64_t at = 12; ReadChunkHead(file, at, ByteOrder::kLittle, &head);
       at = NextChunkPosition(file, head)) {
    if (head.Is("fmt ")) {
      const OSErr err = ReadFormatChunk(file, head, &format);
      if (err) return err;
      haveFormat = true;
    } else if (head.Is("fact") && head.size >= 4) {
      std::uint8_t b[4];
      if (!ReadExactly(file, b, sizeof b)) return kEndOfFile;
      factFrames = static_cast<std::int32_t>(LoadLE32(b));
    } else if (head.Is("LIST")) {
      ReadInfoList(file, head, &tags);
    } else if (head.Is("data")) {
      // Without a format the frame size is unknown.
      if (!haveFormat) {
        return RefuseInput(kUnsupportedFileType, "WAV without a format chunk before its data");
      }
      ReadTagsAfterData(file, head, &tags);
      s->Tags = std::move(tags);
      s->HasChannelMask = format.hasChannelMask;
      s->ChannelMask = format.channelMask;
      return StartData(s, head, format, factFrames);
    }
  }
  return kEndOfFile;
}

OSErr ReadWAVBlock(SoundInfo* s) {
  const OSErr err = ReadPCMBlock(s);
  if (s->sd.sampleSize == 8) FixupAiffBit(s->Buffer.get(), s->FramesInBuffer * s->BytesPerFrame);
  return err;
}

std::int32_t WavHeaderBytes(const SoundInfo& s) {
  return static_cast<std::int32_t>(HeaderImage(s, 0).size());
}

OSErr WriteWAVHeader(SoundInfo* s) {
  // Before the first block the size is provisional; the final call after the
  // last block writes the true one.
  const std::int32_t headerBytes = WavHeaderBytes(*s);
  const std::vector<std::uint8_t> h = HeaderImage(*s, std::max(s->FileSize, headerBytes));
  std::FILE* file = s->File.get();
  if (s->FilePos != 0 && !SeekTo(file, 0)) return kIOError;
  const bool whole = WriteExactly(file, h.data(), h.size());
  s->FileSize = s->FilePos = headerBytes;
  return whole ? kNoErr : kIOError;
}

OSErr WriteWAVBlock(SoundInfo* s) {
  const std::int32_t n = s->BytesPerFrame * s->FramesInBuffer;
  if (n == 0) return kNoErr;
  if (s->FramesDone == 0) {
    const OSErr err = WriteWAVHeader(s);
    if (err) return err;
  }
  // The RIFF sizes are 32 bits: a block that would carry the file past them
  // ends it instead, and the header stays true to what was written.
  if (s->FilePos + std::int64_t{n} > kMaxFileBytes) return kOutputTooLarge;
  std::uint8_t* samples = s->Buffer.get();
  // The block is shared with the input and the monitor: flip it back after.
  if (s->sd.sampleSize == 8) FixupAiffBit(samples, n);
  const std::size_t written = WriteSome(s->File.get(), samples, n);
  if (s->sd.sampleSize == 8) FixupAiffBit(samples, n);
  s->FilePos += static_cast<std::int32_t>(written);
  s->FileSize = s->FilePos;
  return written < static_cast<std::size_t>(n) ? kIOError : kNoErr;
}

}  // namespace vz
