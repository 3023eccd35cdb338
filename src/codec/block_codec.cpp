// Encoder, size-only encoder and decoder of the block codec. The encoder is
// one template over where its code words go (stored or only counted), so
// the parameter search and the real coding can never decide differently.
//
// Widths reach m + 1 bits (33 for m = 32), and the escape value and the
// magnitudes compared with it are kept in 64 bits, so residuals of any
// 32-bit magnitude code and decode exactly.
#include "codec/block_codec.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

#include "codec/bit_io.h"

namespace vz {
namespace {

constexpr int kMaxRunPrefixZeros = 27;
constexpr std::int64_t kLongRun = 0x3FFFFF;  // longer than any block

struct CoderParams {
  int m;       // sample width in bits
  int floor;   // narrowest code width, |g|
  bool second; // second-order predictor
  int t;       // narrowing shift
  int nc;      // stride in samples
  int InitialWidth() const { return std::min(floor + 4, m); }
};

CoderParams MakeParams(int m, int g, int t, int nc) {
  // g = 0 and t outside 0..31 are never passed by the callers; clamping
  // them keeps every shift defined whatever a damaged record says.
  return {m, std::max(std::abs(g), 1), g < 0, std::clamp(t, 0, 31), std::max(nc, 1)};
}

std::int64_t Magnitude(std::int64_t v) { return v < 0 ? -v : v; }

// Width state shared by encoder and decoder: w and e = -2^(w-1) move together.
struct Width {
  int w;
  std::int64_t e;
  explicit Width(int width) : w(width), e(-(std::int64_t{1} << (width - 1))) {}
  void Widen(int bits) {
    w += bits;
    e *= std::int64_t{1} << bits;
  }
  // After every value: one bit narrower when the value was small for it.
  void Narrow(const CoderParams& p, std::int64_t magnitude) {
    if (w > p.floor && (e >> p.t) < -magnitude) {
      --w;
      e /= 2;
    }
  }
};

class BitCounter {
 public:
  void dputbits(std::int64_t, int N) { bits_ += static_cast<std::uint64_t>(N); }
  std::uint64_t bits() const { return bits_; }

 private:
  std::uint64_t bits_ = 0;
};

template <class Sink>
void PutRunLength(Sink& out, std::uint32_t v) {
  const int k = 31 - std::countl_zero(v);
  out.dputbits(0, k);
  out.dputbits(v, k + 1);
}

template <class Sink>
void PutValue(Sink& out, const CoderParams& p, Width& width, bool& expand, std::int64_t code) {
  const std::int64_t magnitude = Magnitude(code);
  for (;;) {
    const std::int64_t half = -width.e;  // 2^(w-1)
    if (magnitude < half || width.w >= p.m) {
      out.dputbits(code, width.w);
      expand = false;
      return;
    }
    if (!expand) {
      expand = true;
      out.dputbits(width.e, width.w);
      width.Widen(1);
      continue;
    }
    int n = 1;
    while (magnitude >= (half << n)) ++n;
    if (n >= 2) {
      expand = false;
      const std::int64_t jump = width.e / 2 + (n - 2);
      if (Magnitude(jump) < half / 2) {
        out.dputbits(jump, width.w);
        width.Widen(n);
        continue;
      }
    }
    out.dputbits(width.e, width.w);
    width.Widen(1);
  }
}

// The residual of m bits, sign-extended.
template <class Sample>
std::int64_t Wrap(std::uint32_t residual) {
  return static_cast<Sample>(residual);
}

template <class Sample, class Sink>
void Encode(const Sample* in, std::int32_t nv, const CoderParams& p, Sink& out) {
  Width width(p.InitialWidth());
  bool expand = false;
  std::int32_t run = 0;
  std::uint32_t last = 0, lastDiff = 0;
  for (std::int32_t i = 0; i < nv; ++i) {
    const auto sample = static_cast<std::uint32_t>(in[std::ptrdiff_t{i} * p.nc]);
    const std::uint32_t diff = last - sample;
    last = sample;
    std::uint32_t residual = diff;
    if (p.second) {
      residual = lastDiff - diff;
      lastDiff = diff;
    }
    const std::int64_t code = Wrap<Sample>(residual);
    if (code == 0) {
      if (++run > rtrig) continue;  // absorbed into the run
    } else {
      if (run >= rtrig) PutRunLength(out, static_cast<std::uint32_t>(run - rtrig + 1));
      run = 0;
    }
    PutValue(out, p, width, expand, code);
    width.Narrow(p, Magnitude(code));
  }
}

// Where decoded samples go: stored, or compared with what is there.
template <class Sample>
struct StoreSamples {
  Sample* out;
  bool Put(std::ptrdiff_t at, std::uint32_t value) {
    out[at] = static_cast<Sample>(value);
    return true;
  }
};

template <class Sample>
struct CompareSamples {
  const Sample* expected;
  bool Put(std::ptrdiff_t at, std::uint32_t value) {
    return expected[at] == static_cast<Sample>(value);
  }
};

template <class Output>
OSErr Decode(BitReader& in, std::int32_t nv, const CoderParams& p, Output& out) {
  Width width(p.InitialWidth());
  bool expand = false;
  std::int32_t run = 0;
  std::uint32_t firstDiff = 0, last = 0;
  std::int32_t done = 0;
  const auto emit = [&](std::int64_t code) {
    firstDiff -= static_cast<std::uint32_t>(code);
    std::uint32_t sample = firstDiff;
    if (p.second) sample = last -= firstDiff;
    return out.Put(std::ptrdiff_t{done++} * p.nc, sample);
  };

  while (done < nv) {
    const std::int64_t code = in.getbits(width.w);
    if (code == width.e && width.w < p.m) {
      expand = true;
      width.Widen(1);
      continue;
    }
    if (expand && Magnitude(code) < -width.e / 2) {
      const std::int64_t bits = code - width.e / 2 + 2;
      if (width.w + bits > p.m + 1) break;  // no encoder jumps that far
      width.Widen(static_cast<int>(bits));
      expand = false;
      continue;
    }
    if (code != 0) {
      run = 0;
      if (!emit(code)) return kBadCompressedRecord;
    } else if (++run < rtrig) {
      if (!emit(0)) return kBadCompressedRecord;
    } else {
      const int k = in.CountZerosThenOne(kMaxRunPrefixZeros);
      std::int64_t zeros = k > kMaxRunPrefixZeros
                               ? kLongRun
                               : (std::int64_t{1} << k) + static_cast<std::int64_t>(in.GetUnsigned(k));
      for (; zeros > 0 && done < nv; --zeros) {
        if (!emit(0)) return kBadCompressedRecord;
      }
      width.Narrow(p, 0);
      continue;
    }
    expand = false;
    width.Narrow(p, Magnitude(code));
  }
  if (done == nv) return kNoErr;
  // A damaged stream: mute what is left of the channel.
  while (done < nv) {
    if (!out.Put(std::ptrdiff_t{done++} * p.nc, 0)) break;
  }
  return kBadCompressedRecord;
}

template <template <class> class Body, class... Args>
auto WithSampleType(int m, Args&&... args) {
  switch (m) {
    case 8: return Body<std::int8_t>::Run(std::forward<Args>(args)...);
    case 16: return Body<std::int16_t>::Run(std::forward<Args>(args)...);
    default:
      assert(m == 32);
      return Body<std::int32_t>::Run(std::forward<Args>(args)...);
  }
}

template <class Sample>
struct EncodeStored {
  static std::int32_t Run(const void* ib, std::uint8_t* ob, std::size_t obBytes, std::int32_t nv,
                          const CoderParams& p) {
    BitWriter writer(ob, obBytes);
    Encode(static_cast<const Sample*>(ib), nv, p, writer);
    std::size_t bytes = writer.Finish();
    while (bytes > 0 && ob[bytes - 1] == 0) --bytes;
    return static_cast<std::int32_t>(bytes);
  }
};

template <class Sample>
struct EncodeCounted {
  static std::int32_t Run(const void* ib, std::int32_t nv, const CoderParams& p) {
    BitCounter counter;
    Encode(static_cast<const Sample*>(ib), nv, p, counter);
    return static_cast<std::int32_t>((counter.bits() + 7) / 8);
  }
};

template <class Sample>
struct DecodeStored {
  static OSErr Run(const std::uint8_t* ib, std::size_t ibBytes, void* ob, std::int32_t nv,
                   const CoderParams& p) {
    BitReader reader(ib, ibBytes);
    StoreSamples<Sample> out{static_cast<Sample*>(ob)};
    return Decode(reader, nv, p, out);
  }
};

template <class Sample>
struct DecodeCompared {
  static OSErr Run(const std::uint8_t* ib, std::size_t ibBytes, const void* ob, std::int32_t nv,
                   const CoderParams& p) {
    BitReader reader(ib, ibBytes);
    CompareSamples<Sample> out{static_cast<const Sample*>(ob)};
    return Decode(reader, nv, p, out);
  }
};

}  // namespace

std::size_t KuvMaxCodedBytes(std::int32_t nv, int m) {
  // Values take at most m + 1 bits each; every escape or jump widens by at
  // least one bit and only values narrow, so there are at most nv + m + 1 of
  // them; a run length takes at most 63 bits and needs five samples.
  const std::int64_t words = std::int64_t{std::max(nv, 0)} + m + 2;
  return static_cast<std::size_t>(words * (2 * (m + 1) + 13) / 8 + 16);
}

std::int32_t sDoKUV(const void* ib, std::uint8_t* ob, std::size_t obBytes, std::int32_t nv,
                    int m, int g, int t, int nc) {
  assert(obBytes >= KuvMaxCodedBytes(nv, m));
  if (nv <= 0) return 0;
  return WithSampleType<EncodeStored>(m, ib, ob, obBytes, nv, MakeParams(m, g, t, nc));
}

std::int32_t tsDoKUV(const void* ib, std::int32_t nv, int m, int g, int t, int nc) {
  if (nv <= 0) return 0;
  return WithSampleType<EncodeCounted>(m, ib, nv, MakeParams(m, g, t, nc));
}

OSErr sUnDoKUV(const std::uint8_t* ib, std::size_t ibBytes, void* ob, std::int32_t nv, int m,
               int g, int t, int nc) {
  return WithSampleType<DecodeStored>(m, ib, ibBytes, ob, nv, MakeParams(m, g, t, nc));
}

OSErr vUnDoKUV(const std::uint8_t* ib, std::size_t ibBytes, const void* ob, std::int32_t nv,
               int m, int g, int t, int nc) {
  return WithSampleType<DecodeCompared>(m, ib, ibBytes, ob, nv, MakeParams(m, g, t, nc));
}

}  // namespace vz
