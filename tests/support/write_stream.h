// Writes samples as a file through the dispatch, the way the conversion does:
// block by block, then the final header.
#pragma once

#include <string>

#include "sound/errors.h"
#include "sound/sound_info.h"
#include "support/sound_files.h"

namespace vz::test {

// `shape` gives channels, sample size, rate and FramesPerBlock; `samples`
// are in the internal form. Returns the first non-zero code.
OSErr WriteStream(const std::string& path, std::int8_t type, const SoundInfo& shape,
                  const Bytes& samples);

// A descriptor shaped like a freshly read stream, for writing.
SoundInfo StreamShape(std::int16_t channels, std::int16_t bits, double rate);

}  // namespace vz::test
