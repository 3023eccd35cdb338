// The driver's read loop, for tests.
#include "support/read_stream.h"

#include <utility>

#include "sound/dispatch.h"
#include "sound/errors.h"

namespace vz::test {

// The path, trace and thread count go into the descriptor before ReadHeader, which reads them from
// there; a header error returns at once with no blocks and no samples.
ReadResult ReadStream(const std::string& path, CoderTrace trace, int threads) {
  constexpr int kMaxBlocks = 1 << 20;
  ReadResult r;
  r.info.FilePath = path;
  r.info.Coder.trace = std::move(trace);
  r.info.Coder.threads = threads;
  r.headerErr = ReadHeader(&r.info);
  if (r.headerErr) return r;
  // Ends when no frames remain, after kMaxBlocks reads, or at the first block error. The failing
  // block's trail entry and its FramesInBuffer * BytesPerFrame bytes are still recorded, because
  // they are taken before the error is checked.
  while (r.info.FramesRemaining != 0 && r.blocks < kMaxBlocks) {
    const OSErr err = ReadBlock(&r.info);
    ++r.blocks;
    const SoundInfo& s = r.info;
    r.trail.push_back({err, s.FramesInBuffer, s.FramesPerBlock, s.FramesDone, s.FramesRemaining,
                       s.FilePos, s.DamagedBlocks, s.CheckedBlocks});
    const std::uint8_t* block = r.info.Buffer.get();
    r.samples.insert(r.samples.end(), block, block + r.info.FramesInBuffer * r.info.BytesPerFrame);
    if (err) {
      r.blockErr = err;
      break;
    }
  }
  return r;
}

}  // namespace vz::test
