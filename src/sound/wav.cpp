// WAV header and block reading and writing.
#include "sound/wav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
// A data length a writer leaves when it never came back to finish the file.
constexpr std::uint32_t kUnfinishedLengths[] = {0, 0xFFFFFFFFu};

struct WavFormat {
  std::uint16_t tag = 0;
  std::int16_t channels = 0;
  std::int32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::int16_t bits = 0;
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
    // Its encoding is named in the chunk's extension, which is not read:
    // this form of header is refused whatever it holds.
    std::snprintf(text, sizeof text, "%d-bit extensible WAV (%d channels)", format.bits,
                  format.channels);
  } else if (name) {
    std::snprintf(text, sizeof text, "%d-bit %s WAV", format.bits, name);
  } else {
    std::snprintf(text, sizeof text, "WAV with format tag 0x%04X", format.tag);
  }
  return text;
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
  if (format->tag != kFormatPCM || (format->bits != 8 && format->bits != 16) ||
      format->channels <= 0) {
    return RefuseInput(kUnsupportedFileType, Describe(*format));
  }
  return kNoErr;
}

OSErr StartData(SoundInfo* s, const ChunkHead& head, const WavFormat& format,
                std::int32_t factFrames) {
  std::int64_t dataBytes = head.size;
  if (std::find(std::begin(kUnfinishedLengths), std::end(kUnfinishedLengths), head.size) !=
      std::end(kUnfinishedLengths)) {
    dataBytes = std::max<std::int64_t>(s->FileSize - head.dataStart, 0);
  }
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

}  // namespace

OSErr ReadWAVHeader(SoundInfo* s) {
  // ReadHeader has measured the file.
  if (s->FileSize < kWavMinFileBytes) return kEndOfFile;
  std::FILE* file = s->File.get();

  WavFormat format;
  bool haveFormat = false;
  std::int32_t factFrames = 0;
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
    } else if (head.Is("data")) {
      // Without a format the frame size is unknown.
      if (!haveFormat) {
        return RefuseInput(kUnsupportedFileType, "WAV without a format chunk before its data");
      }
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

OSErr WriteWAVHeader(SoundInfo* s) {
  // Before the first block the size is provisional; the final call after the
  // last block writes the true one.
  const auto fileBytes = static_cast<std::uint32_t>(std::max(s->FileSize, kWavHeaderBytes));
  const auto channels = static_cast<std::uint16_t>(s->sd.numChannels);
  const auto bits = static_cast<std::uint16_t>(s->sd.sampleSize);
  const auto blockAlign = static_cast<std::uint16_t>((bits * channels + 7) / 8);
  const auto rate = static_cast<std::uint32_t>(s->FramesPerSecond);

  std::uint8_t h[kWavHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  StoreLE32(h + 4, fileBytes - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  StoreLE32(h + 16, 16);
  StoreLE16(h + 20, kFormatPCM);
  StoreLE16(h + 22, channels);
  StoreLE32(h + 24, rate);
  StoreLE32(h + 28, blockAlign * rate);
  StoreLE16(h + 32, blockAlign);
  StoreLE16(h + 34, bits);
  std::memcpy(h + 36, "data", 4);
  StoreLE32(h + 40, fileBytes - kWavHeaderBytes);

  std::FILE* file = s->File.get();
  if (s->FilePos != 0 && !SeekTo(file, 0)) return kIOError;
  const bool whole = WriteExactly(file, h, sizeof h);
  s->FileSize = s->FilePos = kWavHeaderBytes;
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
