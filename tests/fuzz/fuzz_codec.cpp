// libFuzzer harness for the block codec: arbitrary bytes and parameters
// through the decoder, and the same bytes as samples through an encode and
// decode that must give them back exactly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/block_codec.h"

namespace {

constexpr int kWidths[] = {8, 16, 32};

struct Params {
  int m, g, t, nc;
  std::int32_t nv;
};

Params Take(const std::uint8_t* data) {
  Params p;
  p.m = kWidths[data[0] % 3];
  p.g = static_cast<int>(data[1] % 33) - 16;
  if (p.g == 0) p.g = 1;
  p.t = data[2] % 8;
  p.nc = 1 + data[3] % 4;
  p.nv = 1 + (data[4] | data[5] << 8) % 3000;
  return p;
}

template <class Sample>
void RoundTrip(const std::uint8_t* data, std::size_t size, const Params& p) {
  const std::size_t count = size / sizeof(Sample);
  if (count < static_cast<std::size_t>(p.nc)) return;
  std::vector<Sample> samples(count);
  std::memcpy(samples.data(), data, count * sizeof(Sample));
  const auto nv = static_cast<std::int32_t>(count / p.nc);
  std::vector<std::uint8_t> coded(vz::KuvMaxCodedBytes(nv, p.m));
  const std::int32_t kept =
      vz::sDoKUV(samples.data(), coded.data(), coded.size(), nv, p.m, p.g, p.t, p.nc);
  if (vz::tsDoKUV(samples.data(), nv, p.m, p.g, p.t, p.nc) < kept) std::abort();
  if (vz::vUnDoKUV(coded.data(), static_cast<std::size_t>(kept), samples.data(), nv, p.m, p.g, p.t,
                   p.nc) != 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const Params p = Take(data);
  data += 6;
  size -= 6;

  // The decoder writes exactly nv samples with stride nc; the vector is
  // sized to that, so the sanitizer sees any write beyond. Its plain build
  // decodes the same bytes to the same samples and verdict.
  std::vector<std::uint8_t> out((static_cast<std::size_t>(p.nv - 1) * p.nc + 1) * (p.m / 8));
  const vz::OSErr err = vz::sUnDoKUV(data, size, out.data(), p.nv, p.m, p.g, p.t, p.nc);
  std::vector<std::uint8_t> plain(out.size());
  if (vz::sUnDoKUV(data, size, plain.data(), p.nv, p.m, p.g, p.t, p.nc, vz::DecoderIsa::kPlain) !=
          err ||
      plain != out) {
    std::abort();
  }
  vz::vUnDoKUV(data, size, out.data(), p.nv, p.m, p.g, p.t, p.nc);

  switch (p.m) {
    case 8:
      RoundTrip<std::int8_t>(data, size, p);
      break;
    case 16:
      RoundTrip<std::int16_t>(data, size, p);
      break;
    default:
      RoundTrip<std::int32_t>(data, size, p);
      break;
  }
  return 0;
}
