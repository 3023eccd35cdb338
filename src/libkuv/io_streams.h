// Byte streams over what a library caller hands us instead of a file name:
// a block of memory, or the caller's read, write and seek functions. Both
// are ordinary streams, so every reader and writer works on them unchanged.
#pragma once

#include <cstddef>

#include "kuv.h"
#include "sound/sound_info.h"

namespace vz {

// Reads `bytes` bytes at `data`, which must outlive the stream.
SharedFile OpenMemoryStream(const void* data, std::size_t bytes);

// `mode` "rb" reads through io.read, "wb" writes through io.write; both
// seek through io.seek. Null when a function the mode needs is missing.
SharedFile OpenCallerStream(const kuv_io& io, void* user, const char* mode);

}  // namespace vz
