// Reads a sound file through the dispatch from header to last block, the way
// the drivers do, collecting every delivered sample byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/errors.h"
#include "sound/sound_info.h"
#include "support/sound_files.h"

namespace vz::test {

struct ReadResult {
  OSErr headerErr = 0;
  OSErr blockErr = 0;  // the first non-zero code of a block read
  SoundInfo info;      // as left after the last block
  Bytes samples;       // internal form
  int blocks = 0;
  // After each block: its code and what the stream says then (frames in
  // the buffer, per block, done and remaining, file position, damaged and
  // checked blocks).
  std::vector<std::vector<std::int64_t>> trail;
};

// Block reads are capped far above any real file's count, so a reader that
// never ends fails the test instead of hanging it. From 2 threads, a KUV
// file's blocks are read ahead and decoded on two.
ReadResult ReadStream(const std::string& path, CoderTrace trace = {}, int threads = 1);

}  // namespace vz::test
