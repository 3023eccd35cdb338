// The conversion's write loop, for tests.
#include "support/write_stream.h"

#include <algorithm>
#include <cstring>

#include "sound/dispatch.h"
#include "sound/file_io.h"
#include "sound/stream_geometry.h"

namespace vz::test {

// Only channels, sample size and rate are set; SetStreamGeometry derives the rest from the rate
// and the bytes per sample, 2 for 16 bits.
SoundInfo StreamShape(std::int16_t channels, std::int16_t bits, double rate) {
  SoundInfo s;
  s.sd.numChannels = channels;
  s.sd.sampleSize = bits;
  SetStreamGeometry(&s, rate, bits / 8);
  return s;
}

// The counters and position are zeroed so the output starts empty, even when `shape` came from a
// stream that was read.
OSErr WriteStream(const std::string& path, std::int8_t type, const SoundInfo& shape,
                  const Bytes& samples) {
  SoundInfo so = shape;
  so.FileType = type;
  so.FilePath = path;
  so.FileSize = so.FilePos = 0;
  so.FramesDone = so.FramesInSound = so.FramesRemaining = 0;
  so.File = OpenFile(path, "wb");
  if (!so.File) return kCannotCreateOutput;
  const std::size_t blockBytes = std::size_t(so.BufferSize);
  OSErr err = kNoErr;
  // Samples are copied one BufferSize at a time, the last block possibly short: 10000 bytes with a
  // 4096-byte buffer go as 4096, 4096 and 1808. The loop stops at the first error.
  for (std::size_t at = 0; at < samples.size() && !err; at += blockBytes) {
    const std::size_t n = std::min(blockBytes, samples.size() - at);
    std::memcpy(so.Buffer.get(), samples.data() + at, n);
    so.FramesInBuffer = std::int32_t(n / so.BytesPerFrame);
    err = WriteBlock(&so);
  }
  // The header is written even after a block error, and the block's code wins over the header's.
  const OSErr headerErr = WriteHeader(&so);
  return err ? err : headerErr;
}

}  // namespace vz::test
