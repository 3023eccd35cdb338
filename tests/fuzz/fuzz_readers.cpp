// libFuzzer harness: arbitrary bytes through the header and block readers of
// every format (WAV, AIFF, KUV), from the header to the last block, as the
// drivers read: block by block in turn, and again read ahead on a second
// thread, which must deliver exactly the same blocks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/kuv_format.h"
#include "engine/block_read_ahead.h"
#include "sound/dispatch.h"

namespace {

std::string ScratchPath() {
  return "/tmp/vezazi-fuzz-readers-" + std::to_string(getpid());
}

// What a reading loop saw: every block's result, counts and samples.
struct Seen {
  std::vector<std::int64_t> counts;
  std::vector<std::uint8_t> samples;

  void Add(const vz::SoundInfo& s, vz::OSErr err) {
    counts.insert(counts.end(), {err, s.FramesInBuffer, s.FramesPerBlock, s.FramesDone,
                                 s.FramesRemaining, s.FilePos, s.DamagedBlocks, s.CheckedBlocks});
    const std::uint8_t* block = s.Buffer.get();
    samples.insert(samples.end(), block, block + std::int64_t{s.FramesInBuffer} * s.BytesPerFrame);
  }
  bool operator==(const Seen&) const = default;
};

Seen ReadInTurn(const std::string& path) {
  Seen seen;
  vz::SoundInfo s;
  s.FilePath = path;
  if (vz::ReadHeader(&s) != 0) return seen;
  while (s.FramesRemaining != 0) {
    const vz::OSErr err = vz::ReadBlock(&s);
    seen.Add(s, err);
    if (err) break;
  }
  return seen;
}

Seen ReadAhead(const std::string& path) {
  Seen seen;
  vz::SoundInfo s, view;
  s.FilePath = path;
  if (vz::ReadHeader(&s) != 0) return seen;
  vz::BlockReadAhead blocks(&s, &view);
  vz::OSErr err;
  while (blocks.Next(&err)) seen.Add(view, err);
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    vz::InstallKUVFormat();
    return ScratchPath();
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  if (!(ReadInTurn(path) == ReadAhead(path))) __builtin_trap();
  return 0;
}
