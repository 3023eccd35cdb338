// Byte-stream helpers with 64-bit positions.
#include "sound/file_io.h"

namespace vz {

namespace {

SharedFile Buffered(std::FILE* file) {
  if (!file) return nullptr;
  // Whole blocks pass in one system call instead of several.
  FileCloser closer{std::shared_ptr<char[]>(new char[kStreamBufferBytes])};
  std::setvbuf(file, closer.buffer.get(), _IOFBF, kStreamBufferBytes);
  return SharedFile(file, closer);
}

}  // namespace

SharedFile OpenFile(const std::string& path, const char* mode) {
  return Buffered(std::fopen(path.c_str(), mode));
}

SharedFile OpenStream(int fd, const char* mode) {
  return Buffered(fdopen(fd, mode));
}

bool ReadExactly(std::FILE* file, void* into, std::size_t bytes) {
  return std::fread(into, 1, bytes, file) == bytes;
}

bool WriteExactly(std::FILE* file, const void* from, std::size_t bytes) {
  return std::fwrite(from, 1, bytes, file) == bytes;
}

bool SeekTo(std::FILE* file, std::int64_t position) {
  return position >= 0 && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::int64_t Tell(std::FILE* file) {
  return ftello(file);
}

std::int64_t SeekToEnd(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return ftello(file);
}

}  // namespace vz
