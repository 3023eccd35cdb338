// libFuzzer harness: arbitrary bytes through libkuv's C API, opened from
// memory: the stream's info, a read to the end in uneven pieces, then seeks
// to frames spread over the stream (and past it), each followed by a read;
// and the tags the header holds.
// Whatever the bytes, every call returns, frames never exceed the stream's
// count, and the decoder says where it is.
#include <kuv.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads up to `frames` frames; traps on an answer no decoder may give.
long ReadUpTo(kuv_decoder* d, const kuv_stream_info& info, std::vector<std::int16_t>* buffer,
              long frames) {
  long done = 0;
  for (long piece = 1; done < frames; piece = piece * 3 + 1) {
    const long want = std::min(piece, frames - done);
    buffer->resize(static_cast<std::size_t>(want) * info.channels);
    const long got = kuv_decoder_read_s16(d, buffer->data(), want);
    if (got > want) __builtin_trap();
    if (got <= 0) break;
    done += got;
  }
  return done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int err;
  kuv_decoder* d = kuv_decoder_open_memory(data, size, &err);
  if (!d) {
    if (err >= 0) __builtin_trap();
    return 0;
  }
  kuv_stream_info info;
  if (kuv_decoder_info(d, &info) != KUV_OK || info.channels < 1) __builtin_trap();
  const kuv_tag* tags = nullptr;
  const std::size_t count = kuv_decoder_tags(d, &tags);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strlen(tags[i].id) != 4 || tags[i].text[0] == '\0') __builtin_trap();
  }
  std::vector<std::int16_t> buffer;
  const long all = ReadUpTo(d, info, &buffer, 1L << 24);
  if (static_cast<std::uint64_t>(all) > info.frames) __builtin_trap();

  const std::uint64_t targets[] = {
      info.frames / 2, 0, info.frames, info.frames / 3 + 1, size % (info.frames + 1),
      info.frames + 1};
  for (std::uint64_t target : targets) {
    if (kuv_decoder_seek(d, target) != KUV_OK) continue;
    if (target > info.frames || kuv_decoder_tell(d) != target) __builtin_trap();
    const long got = ReadUpTo(d, info, &buffer, 10000);
    if (static_cast<std::uint64_t>(got) > info.frames - target) __builtin_trap();
  }
  kuv_damage damage;
  if (kuv_decoder_damage(d, &damage) != KUV_OK) __builtin_trap();
  kuv_decoder_close(d);
  return 0;
}
