// Reads a sound file through the dispatch from header to last block, the way
// the drivers do, collecting every delivered sample byte.
#pragma once

#include <string>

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
};

// Block reads are capped far above any real file's count, so a reader that
// never ends fails the test instead of hanging it. From 2 threads, a KUV
// file's channels are decoded on two.
ReadResult ReadStream(const std::string& path, CoderTrace trace = {}, int threads = 1);

}  // namespace vz::test
