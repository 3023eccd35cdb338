// The stream descriptor shared by every reader, writer and driver, and the
// file type codes. Samples in Buffer are in the internal form: whole frames,
// channels interleaved, 8-bit signed or 16-bit signed in host (little-endian)
// order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sound/coder_settings.h"
#include "sound/sound_tags.h"

namespace vz {

class HelperThread;
struct KuvBlocksAhead;
struct KuvBlockIndex;

static_assert(std::endian::native == std::endian::little,
              "the internal sample form is little-endian; a big-endian host needs swaps");

enum FileTypeCode : std::int8_t {
  kTypeUnknown = -1,
  kTypeAIFF = 0,
  kTypeAIFC = 1,
  kTypeKUV = 2,
  kTypeWAV = 3,
};

// Sound characteristics.
struct SCD {
  std::int32_t flags = 0;
  std::uint32_t format = 0;  // four-byte tag in memory order
  std::int16_t numChannels = 0;
  std::int16_t sampleSize = 0;   // bits; 8 or 16 after any header read
  std::uint32_t sampleRate = 0;  // 16.16 fixed point; only the rate modulo 65536 survives
  std::int32_t sampleCount = 0;  // = FramesPerBlock
  void* buffer = nullptr;
  std::int32_t reserved = 0;
};

// Closes the stream when the last descriptor sharing it lets go, then frees
// the stream's buffer, if it was given one.
struct FileCloser {
  std::shared_ptr<char[]> buffer;
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using SharedFile = std::shared_ptr<std::FILE>;

inline constexpr int kFnameMaxChars = 63;

struct SoundInfo {
  SharedFile File;
  std::int16_t fvRefNum = 0;
  std::int32_t fparID = 0;
  std::string fname;  // base name, at most kFnameMaxChars characters
  std::string sinfo;  // "16 bit 44.1 KHz Stereo"
  std::string ssize;  // "3:25.50 Sec, 36.1 MB"
  std::string FilePath;
  std::int32_t FileSize = 0;
  std::int32_t FilePos = 0;
  std::int8_t FileType = 0;
  SCD sd;
  std::int32_t FramesInSound = 0;
  std::int32_t FramesDone = 0;
  std::int32_t FramesRemaining = 0;
  std::int32_t FramesInBuffer = 0;
  double FramesPerSecond = 0;
  double SecsInSound = 0;
  std::int32_t kBaudRate = 0;
  std::int16_t BytesPerFrame = 0;
  std::int32_t FramesPerBlock = 0;
  std::int32_t oFramesPerBlock = 0;
  std::int32_t kuvFramesPerBlock = 0;
  std::int32_t BufferSize = 0;
  // Shared: a conversion's output descriptor is a copy of its input's and
  // writes from the same block. A read may put another block buffer of the
  // same size in its place (a KUV read ahead does), so whoever shares it
  // takes it again after each read.
  std::shared_ptr<std::uint8_t[]> Buffer;
  std::int32_t xBufferSize = 0;  // half the size of xBuffer1
  std::int32_t xBufferFrames = 0;
  void* xBufferp = nullptr;
  std::int32_t FramesInxBuffer = 0;
  std::vector<std::int32_t> cheads;  // KUV block positions; empty until the first write
  std::int32_t ncheads = 0;
  std::int32_t mcheads = 0;
  std::int32_t dwnd = 0;
  std::vector<std::uint8_t> xBuffer1;  // KUV work buffer, 2 * xBufferSize bytes
  int AIF = 0;
  int CRC = 0;
  std::int32_t Offset = 0;
  std::int32_t BlockSize = 0;
  // The KUV writer's per-channel choice in the previous block, one entry
  // per channel, empty until the first block.
  std::vector<std::int16_t> Lastg;
  std::vector<std::int16_t> Lastt;
  std::int32_t psyModel = 0;
  // Input: the file position just past the sound data. Block readers stop
  // there, so chunks that follow the data are never delivered as samples.
  std::int64_t DataEnd = 0;
  // Input: the file position of the first sample (PCM) or block (KUV).
  std::int32_t DataStart = 0;
  // Input: frames at the start of the next block that a seek passed over;
  // ReadBlock drops them.
  std::int32_t SkipFrames = 0;
  // KUV input: blocks that failed a check (records that could not have come
  // from the writer, a checksum that does not match); channels without a
  // record are muted. KUV output: blocks whose records did not decode back
  // to their samples.
  std::int32_t DamagedBlocks = 0;
  // KUV input: blocks whose integrity record matched.
  std::int32_t CheckedBlocks = 0;
  // KUV input that its writer has not finished (the header counts no frame
  // but blocks follow) or that ends before its block table: only its whole
  // blocks are read, FramesInSound counts their frames, and whoever reads
  // it says 681 at the end. AnnouncedFrames is the header's count.
  bool Incomplete = false;
  std::int32_t AnnouncedFrames = 0;
  // The file's tags, and the speakers of its channels when the plain WAV
  // format cannot say them (a WAV channel mask), as its header reader found
  // them (sound_tags.h); a writer stores what its format can hold.
  std::vector<SoundTag> Tags;
  bool HasChannelMask = false;
  std::uint32_t ChannelMask = 0;  // 0 unless HasChannelMask
  // KUV: the precision drop, effort, verification and trace of this stream.
  CoderSettings Coder;
  // KUV: the thread that shares the coding of each block's channels, or the
  // decoding of blocks read ahead, while Coder.threads allows one; and those
  // blocks.
  std::shared_ptr<HelperThread> CoderHelper;
  std::shared_ptr<KuvBlocksAhead> BlocksAhead;
  // KUV input: where each block starts, found by the first seek.
  std::shared_ptr<KuvBlockIndex> BlockIndex;
};

}  // namespace vz
