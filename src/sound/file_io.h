// Byte-stream helpers over std::FILE with 64-bit positions, so a position or
// length read from a hostile file is checked before it meets a 32-bit field.
// A call the system fails notes its errno as the failure's cause
// (sound/failure_cause.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sound/sound_info.h"

namespace vz {

// Files are limited to what the descriptor's signed 32-bit sizes can hold.
inline constexpr std::int64_t kMaxFileBytes = INT32_MAX;

inline constexpr std::size_t kStreamBufferBytes = 64 * 1024;

SharedFile OpenFile(const std::string& path, const char* mode);
// A stream over an open descriptor, which it then owns.
SharedFile OpenStream(int fd, const char* mode);
// A stream opened some other way (over memory, over a caller's functions),
// buffered and closed as the others are; null stays null.
SharedFile AdoptStream(std::FILE* file);

// The bytes read or written: fewer than asked at the end of the file or on
// an error.
std::size_t ReadSome(std::FILE* file, void* into, std::size_t bytes);
std::size_t WriteSome(std::FILE* file, const void* from, std::size_t bytes);
// True when all `bytes` were read or written.
bool ReadExactly(std::FILE* file, void* into, std::size_t bytes);
bool WriteExactly(std::FILE* file, const void* from, std::size_t bytes);
// Hands what the stream holds to the system; false when any write failed.
bool Flush(std::FILE* file);
bool SeekTo(std::FILE* file, std::int64_t position);
std::int64_t Tell(std::FILE* file);
// Seeks to the end and reports the length; -1 when the seek fails.
std::int64_t SeekToEnd(std::FILE* file);

}  // namespace vz
