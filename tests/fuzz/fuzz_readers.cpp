// libFuzzer harness: arbitrary bytes through the header and block readers of
// every format (WAV, AIFF, KUV), from the header to the last block, as the
// drivers read: block by block, once on one thread and again with KUV blocks
// read ahead and decoded on two, which must deliver exactly the same blocks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "codec/kuv_format.h"
#include "platform/helper_thread.h"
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

// One helper for every input, as a long conversion keeps one for all its
// blocks: starting a thread for each input would be most of the time.
const std::shared_ptr<vz::HelperThread>& SharedHelper() {
  static const std::shared_ptr<vz::HelperThread> helper = vz::HelperThread::TryStart();
  return helper;
}

Seen ReadAll(const std::string& path, int threads) {
  Seen seen;
  vz::SoundInfo s;
  s.FilePath = path;
  s.Coder.threads = threads;
  if (threads >= 2) s.CoderHelper = SharedHelper();
  if (vz::ReadHeader(&s) != 0) return seen;
  while (s.FramesRemaining != 0) {
    const vz::OSErr err = vz::ReadBlock(&s);
    seen.Add(s, err);
    if (err) break;
  }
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
  if (!(ReadAll(path, 1) == ReadAll(path, 2))) __builtin_trap();
  return 0;
}
