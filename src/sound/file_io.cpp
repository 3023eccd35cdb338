// Byte-stream helpers with 64-bit positions; every failed system call
// leaves its errno as the failure's cause.
#include "sound/file_io.h"

#include <cerrno>

#include "sound/failure_cause.h"

namespace vz {

SharedFile AdoptStream(std::FILE* file) {
  if (!file) {
    NoteSystemError(errno);
    return nullptr;
  }
  // Whole blocks pass in one system call instead of several.
  FileCloser closer{std::shared_ptr<char[]>(new char[kStreamBufferBytes])};
  std::setvbuf(file, closer.buffer.get(), _IOFBF, kStreamBufferBytes);
  return SharedFile(file, closer);
}

SharedFile OpenFile(const std::string& path, const char* mode) {
  return AdoptStream(std::fopen(path.c_str(), mode));
}

SharedFile OpenStream(int fd, const char* mode) {
  return AdoptStream(fdopen(fd, mode));
}

std::size_t ReadSome(std::FILE* file, void* into, std::size_t bytes) {
  const std::size_t got = std::fread(into, 1, bytes, file);
  // Short without an error is the end of the file, which the caller judges.
  if (got < bytes && std::ferror(file)) NoteSystemError(errno);
  return got;
}

bool ReadExactly(std::FILE* file, void* into, std::size_t bytes) {
  return ReadSome(file, into, bytes) == bytes;
}

std::size_t WriteSome(std::FILE* file, const void* from, std::size_t bytes) {
  const std::size_t written = std::fwrite(from, 1, bytes, file);
  if (written < bytes) NoteSystemError(errno);
  return written;
}

bool WriteExactly(std::FILE* file, const void* from, std::size_t bytes) {
  return WriteSome(file, from, bytes) == bytes;
}

bool Flush(std::FILE* file) {
  if (std::fflush(file) == 0 && !std::ferror(file)) return true;
  NoteSystemError(errno);
  return false;
}

bool SeekTo(std::FILE* file, std::int64_t position) {
  if (position < 0) return false;
  if (fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0) return true;
  NoteSystemError(errno);
  return false;
}

std::int64_t Tell(std::FILE* file) {
  return ftello(file);
}

std::int64_t SeekToEnd(std::FILE* file) {
  const std::int64_t end = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
  if (end < 0) NoteSystemError(errno);
  return end;
}

}  // namespace vz
