// WAV header and block reading and writing.
#include "sound/wav.h"

#include <algorithm>
#include <cstring>

#include "sound/byte_order.h"
#include "sound/chunk_walk.h"
#include "sound/file_io.h"
#include "sound/pcm_block.h"
#include "sound/sample_form.h"
#include "sound/stream_geometry.h"

namespace vz {
namespace {

constexpr std::uint32_t kFmtBytesRead = 16;
constexpr std::uint16_t kFormatPCM = 1;
// A data length a writer leaves when it never came back to finish the file.
constexpr std::uint32_t kUnfinishedLengths[] = {0, 0xFFFFFFFFu};

struct WavFormat {
  std::uint16_t tag = 0;
  std::int16_t channels = 0;
  std::int32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::int16_t bits = 0;
};

OSErr ReadFormatChunk(std::FILE* file, const ChunkHead& head, WavFormat* format) {
  // A format chunk too short for the PCM fields cannot describe PCM.
  if (head.size < kFmtBytesRead) return kUnsupportedFileType;
  std::uint8_t b[kFmtBytesRead];
  if (!ReadExactly(file, b, sizeof b)) return kEndOfFile;
  format->tag = LoadLE16(b);
  format->channels = static_cast<std::int16_t>(LoadLE16(b + 2));
  format->rate = static_cast<std::int32_t>(LoadLE32(b + 4));
  format->blockAlign = LoadLE16(b + 12);
  format->bits = static_cast<std::int16_t>(LoadLE16(b + 14));
  if (format->bits != 8 && format->bits != 16) return kUnsupportedFileType;
  if (format->tag != kFormatPCM) return kUnsupportedFileType;
  if (format->channels <= 0) return kUnsupportedFileType;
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
  s->FilePos = static_cast<std::int32_t>(head.dataStart);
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
      if (!haveFormat) return kUnsupportedFileType;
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
  std::uint8_t* samples = s->Buffer.get();
  // The block is shared with the input and the monitor: flip it back after.
  if (s->sd.sampleSize == 8) FixupAiffBit(samples, n);
  const std::size_t written = std::fwrite(samples, 1, n, s->File.get());
  if (s->sd.sampleSize == 8) FixupAiffBit(samples, n);
  s->FilePos += static_cast<std::int32_t>(written);
  s->FileSize = s->FilePos;
  return written < static_cast<std::size_t>(n) ? kIOError : kNoErr;
}

}  // namespace vz
