// Memory and caller streams as stdio cookies.
#include "io_streams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "sound/file_io.h"

namespace vz {
namespace {

// The position a seek asks for, or -1 when it is before the start or
// cannot be represented.
std::int64_t SeekTarget(std::int64_t from, std::int64_t offset) {
  if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0) return -1;
  return from + offset;
}

// Seeks may leave `at` beyond `bytes`; reads then find nothing left and report the end rather than
// failing.
struct MemorySource {
  const std::uint8_t* data;
  std::int64_t bytes;
  std::int64_t at = 0;
};

ssize_t ReadMemory(void* cookie, char* into, std::size_t wanted) {
  auto* m = static_cast<MemorySource*>(cookie);
  // Clamped to 0 when `at` is past the end, so a read there returns 0 and never copies from beyond
  // `data + bytes`.
  const std::int64_t left = m->at < m->bytes ? m->bytes - m->at : 0;
  const auto n =
      static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(wanted)));
  if (n > 0) std::memcpy(into, m->data + m->at, n);
  m->at += static_cast<std::int64_t>(n);
  return static_cast<ssize_t>(n);
}

int SeekMemory(void* cookie, off64_t* offset, int whence) {
  auto* m = static_cast<MemorySource*>(cookie);
  // Any whence other than SEEK_SET or SEEK_CUR counts from the end.
  const std::int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->bytes;
  // `from` is never negative here, so only a positive offset can overflow. Example: from 10,
  // offset -20 gives -10, which is refused with EINVAL.
  const std::int64_t to = SeekTarget(from, *offset);
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  // stdio learns the new position through *offset.
  m->at = *offset = to;
  return 0;
}

int CloseMemory(void* cookie) {
  // Only the cookie is freed; the bytes at `data` stay the caller's.
  delete static_cast<MemorySource*>(cookie);
  return 0;
}

struct CallerStream {
  kuv_io io;
  void* user;
};

// The caller's functions count in longs; stdio asks in size_t.
long ChunkFor(std::size_t bytes) {
  // A request above LONG_MAX is passed on as LONG_MAX; the shorter count returned tells stdio to
  // ask again.
  return static_cast<long>(std::min<std::size_t>(bytes, LONG_MAX));
}

ssize_t ReadCaller(void* cookie, char* into, std::size_t wanted) {
  auto* c = static_cast<CallerStream*>(cookie);
  const long got = c->io.read(c->user, into, ChunkFor(wanted));
  // A count larger than the request is refused like a negative one, so stdio never takes more
  // bytes than its buffer holds.
  if (got < 0 || static_cast<unsigned long>(got) > wanted) {
    errno = EIO;
    return -1;
  }
  return got;
}

ssize_t WriteCaller(void* cookie, const char* from, std::size_t bytes) {
  auto* c = static_cast<CallerStream*>(cookie);
  const long put = c->io.write(c->user, from, ChunkFor(bytes));
  // stdio takes 0 as the error here.
  if (put <= 0 || static_cast<unsigned long>(put) > bytes) {
    errno = EIO;
    return 0;
  }
  return put;
}

int SeekCaller(void* cookie, off64_t* offset, int whence) {
  auto* c = static_cast<CallerStream*>(cookie);
  const std::int64_t at = c->io.seek(c->user, *offset, whence);
  if (at < 0) {
    errno = ESPIPE;
    return -1;
  }
  *offset = at;
  return 0;
}

int CloseCaller(void* cookie) {
  delete static_cast<CallerStream*>(cookie);
  return 0;
}

}  // namespace

SharedFile OpenMemoryStream(const void* data, std::size_t bytes) {
  // Null data is allowed only with zero bytes, giving an empty stream.
  if (!data && bytes > 0) return nullptr;
  auto* source =
      new MemorySource{static_cast<const std::uint8_t*>(data),
                       static_cast<std::int64_t>(std::min<std::size_t>(bytes, INT64_MAX))};
  std::FILE* file = fopencookie(source, "rb", {ReadMemory, nullptr, SeekMemory, CloseMemory});
  // On failure no close function runs, so the cookie is freed here.
  if (!file) delete source;
  return AdoptStream(file);
}

SharedFile OpenCallerStream(const kuv_io& io, void* user, const char* mode) {
  // Only the first character of `mode` is checked: anything but 'r' writes.
  const bool reading = mode[0] == 'r';
  if (!io.seek || (reading ? !io.read : !io.write)) return nullptr;
  auto* stream = new CallerStream{io, user};
  // Zeroed first, so the function this mode does not use stays null.
  cookie_io_functions_t functions{};
  functions.read = reading ? ReadCaller : nullptr;
  functions.write = reading ? nullptr : WriteCaller;
  functions.seek = SeekCaller;
  functions.close = CloseCaller;
  std::FILE* file = fopencookie(stream, mode, functions);
  if (!file) delete stream;
  return AdoptStream(file);
}

}  // namespace vz
