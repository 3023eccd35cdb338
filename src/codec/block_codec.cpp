// Encoder, size-only encoder, the search's trials in vector lanes, and
// decoder of the block codec. The encoder is one template over where its
// code words go (stored or only counted), so the parameter search and the
// real coding can never decide differently.
//
// Widths reach m + 1 bits (33 for m = 32), and the escape value and the
// magnitudes compared with it are kept in 64 bits, so residuals of any
// 32-bit magnitude code and decode exactly.
#include "codec/block_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdlib>

#include <immintrin.h>

#include "codec/bit_io.h"

namespace vz {
namespace {

constexpr int kMaxRunPrefixZeros = 27;
constexpr std::int64_t kLongRun = 0x3FFFFF;  // longer than any block

// Bit lengths reach m + 1 = 33 at most.
constexpr int kBitLengths = 34;

struct CoderParams {
  int m;        // sample width in bits
  int floor;    // narrowest code width, |g|
  bool second;  // second-order predictor
  int t;        // narrowing shift
  int nc;       // stride in samples
  // After a value of bit length L the width narrows by one bit when it is
  // above narrowAbove[L]: when |code| < 2^(w-1-t) (once t reaches w, only for
  // a zero), and never below the floor. A table, so the loop that carries w
  // from value to value holds only a subtract, a shift and an add.
  std::array<int, kBitLengths> narrowAbove;
  // The same rule by width, for the decoder, which learns w before the
  // value: the width narrows after `code` when
  // (uint64)(code + narrowBias[w]) <= 2 * narrowBias[w]: one bias per
  // width, which the decoder carries along with w.
  std::array<std::uint64_t, kBitLengths> narrowBias;
  // The word that escapes to width w + 1; at full width none does, and the
  // entry is a value no w-bit word has.
  std::array<std::int64_t, kBitLengths> escapeWord;
  int InitialWidth() const { return std::min(floor + 4, m); }
};

// A narrowing bias no code meets: twice it wraps to 0, and code + 2^63 is 0
// only for a code of -2^63, far wider than any width.
constexpr std::uint64_t kNeverNarrows = std::uint64_t{1} << 63;

// The escape value of width w: -2^(w-1), the most negative w-bit number.
std::int64_t Escape(int w) {
  return -(std::int64_t{1} << (w - 1));
}

CoderParams MakeParams(int m, int g, int t, int nc) {
  // g = 0 and t outside 0..31 are never passed by the callers; clamping
  // them keeps every shift defined whatever a damaged record says.
  CoderParams p{
      m, std::max(std::abs(g), 1), g < 0, std::clamp(t, 0, 31), std::max(nc, 1), {}, {}, {}};
  for (int length = 0; length < kBitLengths; ++length) {
    const int from = length == 0 ? p.floor + 1 : std::max(p.floor + 1, length + p.t + 1);
    p.narrowAbove[length] = from - 1;
  }
  for (int w = 0; w < kBitLengths; ++w) {
    // |code| < 2^k, k = w-1-t: -2^k < code < 2^k, which is
    // code + (2^k - 1) <= 2 * (2^k - 1) taken unsigned. Below k = 0 only 0
    // narrows (a bias of 0); at or below the floor nothing does.
    const int k = w - 1 - p.t;
    p.narrowBias[w] = w <= p.floor ? kNeverNarrows : k >= 0 ? (std::uint64_t{1} << k) - 1 : 0;
    p.escapeWord[w] = w >= 1 && w < m ? Escape(w) : INT64_MAX;
  }
  return p;
}

std::int64_t Magnitude(std::int64_t v) {
  return v < 0 ? -v : v;
}

// Bits a magnitude needs: 0 for 0. A value fits width w when this is below w.
int BitLength(std::int64_t magnitude) {
  // 2|m|+1 is never 0, so this is one bit-scan with no zero test.
  return 63 - __builtin_clzll(static_cast<std::uint64_t>(magnitude) << 1 | 1);
}

int Narrowed(const CoderParams& p, int w, int bitLength) {
  // (above - w) is negative exactly when w > above: its sign bit is the step.
  return w + ((p.narrowAbove[bitLength] - w) >> 31);
}

class BitCounter {
 public:
  void dputbits(std::int64_t, int N) { bits_ += static_cast<std::uint32_t>(N); }
  std::uint64_t bits() const { return bits_; }

 private:
  std::uint32_t bits_ = 0;  // a channel of a block codes to far fewer than 2^32 bits
};

template <class Sink>
void PutRunLength(Sink& out, std::uint32_t v) {
  const int k = 31 - std::countl_zero(v);
  out.dputbits(0, k);
  out.dputbits(v, k + 1);
}

// A value that does not fit the current width: escapes widen by one bit,
// and after an escape a jump word widens by n.
template <class Sink>
void PutWideValue(Sink& out, const CoderParams& p, int& w, std::int64_t code, int bitLength) {
  // Whether the last word was an escape: only ever true inside one value,
  // since every value ends the escapes before it.
  bool expand = false;
  while (bitLength >= w && w < p.m) {
    const std::int64_t escape = Escape(w);
    if (expand) {
      const int n = bitLength - w + 1;  // smallest n with |code| < 2^(w-1+n)
      if (n >= 2) {
        expand = false;
        const std::int64_t jump = escape / 2 + (n - 2);
        if (Magnitude(jump) < -escape / 2) {
          out.dputbits(jump, w);
          w += n;
          continue;
        }
      }
    } else {
      expand = true;
    }
    out.dputbits(escape, w);
    ++w;
  }
  out.dputbits(code, w);
}

// A residual and the bits its magnitude needs.
struct Residual {
  std::int64_t code;
  int bitLength;
};

// Residuals taken from the samples as the walk goes: the difference from
// the previous sample (first order) or from the previous difference (second
// order), reduced modulo 2^m and sign-extended.
template <class Sample, bool kSecondOrder>
class SampleResiduals {
 public:
  SampleResiduals(const Sample* in, int nc) : next_(in), stride_(nc) {}
  Residual Take() {
    const auto sample = static_cast<std::uint32_t>(*next_);
    next_ += stride_;
    const std::uint32_t diff = last_ - sample;
    last_ = sample;
    std::uint32_t residual = diff;
    if constexpr (kSecondOrder) {
      residual = lastDiff_ - diff;
      lastDiff_ = diff;
    }
    const std::int64_t code = static_cast<Sample>(residual);
    return {code, BitLength(Magnitude(code))};
  }

 private:
  const Sample* next_;
  std::ptrdiff_t stride_;
  std::uint32_t last_ = 0;
  std::uint32_t lastDiff_ = 0;
};

// The bit lengths alone, taken once for many size-only trials.
class StoredBitLengths {
 public:
  explicit StoredBitLengths(const std::uint8_t* bits) : next_(bits) {}
  Residual Take() { return {0, *next_++}; }

 private:
  const std::uint8_t* next_;
};

// Walks nv residuals into code words. A sink that only counts needs the bit
// lengths alone.
template <class Source, class Sink>
void PutCodeWords(Source source, std::int32_t nv, const CoderParams& p, Sink& sink) {
  // Locals, not the references: stored bytes may alias anything, and the
  // state would otherwise go through memory on every sample.
  Sink out = sink;
  const int m = p.m;
  int w = p.InitialWidth();
  std::int32_t run = 0;
  for (std::int32_t i = 0; i < nv; ++i) {
    const auto [code, bitLength] = source.Take();
    if (bitLength == 0) {
      // Up to the fourth zero in a row a zero is a value, which always fits;
      // the rest are absorbed into the run.
      if (++run > rtrig) continue;
      out.dputbits(0, w);
      w = Narrowed(p, w, 0);
      continue;
    }
    if (run != 0) {
      if (run >= rtrig) PutRunLength(out, static_cast<std::uint32_t>(run - rtrig + 1));
      run = 0;
    }
    if ((bitLength < w) | (w >= m)) {
      out.dputbits(code, w);
    } else {
      PutWideValue(out, p, w, code, bitLength);
    }
    w = Narrowed(p, w, bitLength);
  }
  sink = out;
}

template <class Sample, bool kSecondOrder, class Sink>
void EncodeOrder(const Sample* in, std::int32_t nv, const CoderParams& p, Sink& out) {
  PutCodeWords(SampleResiduals<Sample, kSecondOrder>(in, p.nc), nv, p, out);
}

template <class Sample, class Sink>
void Encode(const Sample* in, std::int32_t nv, const CoderParams& p, Sink& out) {
  if (p.second) {
    EncodeOrder<Sample, true>(in, nv, p, out);
  } else {
    EncodeOrder<Sample, false>(in, nv, p, out);
  }
}

// Where decoded samples go: stored, or compared with what is there.
// Where decoded samples go, one after another nc apart: stored, or
// compared with what is there.
template <class Sample>
struct StoreSamples {
  Sample* next;
  std::ptrdiff_t stride;
  bool Put(std::uint32_t value) {
    *next = static_cast<Sample>(value);
    next += stride;
    return true;
  }
};

template <class Sample>
struct CompareSamples {
  const Sample* next;
  std::ptrdiff_t stride;
  bool Put(std::uint32_t value) {
    const bool same = *next == static_cast<Sample>(value);
    next += stride;
    return same;
  }
};

template <bool kSecondOrder, class Output>
OSErr DecodeOrder(BitReader& reader, std::int32_t nv, const CoderParams& p, Output& output) {
  // Locals, so the reader's and writer's state stay in registers even where
  // byte stores could alias them.
  Output out = output;
  BitReader in = reader;
  // Each word's width waits on the one before, so the chain from one width
  // to the next holds only the read, an add, a compare and the step: the
  // width is a 64-bit index (no widening before a lookup), and the
  // narrowing bias travels with it rather than being looked up by it.
  std::int64_t w = p.InitialWidth();
  std::uint64_t bias = p.narrowBias[w];
  std::int32_t run = 0;
  std::uint32_t firstDiff = 0, last = 0;
  std::int32_t left = nv;
  const auto emit = [&](std::int64_t code) {
    firstDiff -= static_cast<std::uint32_t>(code);
    std::uint32_t sample = firstDiff;
    if constexpr (kSecondOrder) sample = last -= firstDiff;
    --left;
    return out.Put(sample);
  };

  while (left > 0) {
    std::int64_t code = in.getbits(w);
    if (code == p.escapeWord[w]) [[unlikely]] {
      // Each escape widens by one. The word after the last is a jump when it
      // is small against its width (|code| < 2^(w-2)), else the value.
      do {
        ++w;
        code = in.getbits(w);
      } while (code == p.escapeWord[w]);
      if (Magnitude(code) < -Escape(w) / 2) {
        const std::int64_t bits = code - Escape(w) / 2 + 2;
        if (w + bits > p.m + 1) break;  // no encoder jumps that far
        w += bits;
        bias = p.narrowBias[w];
        continue;
      }
      bias = p.narrowBias[w];
    }
    if (code != 0) [[likely]] {
      run = 0;
    } else if (++run >= rtrig) {
      const int k = in.CountZerosThenOne(kMaxRunPrefixZeros);
      std::int64_t zeros =
          k > kMaxRunPrefixZeros
              ? kLongRun
              : (std::int64_t{1} << k) + static_cast<std::int64_t>(in.GetUnsigned(k));
      for (; zeros > 0 && left > 0; --zeros) {
        if (!emit(0)) return kBadCompressedRecord;
      }
      w = Narrowed(p, w, 0);
      bias = p.narrowBias[w];
      continue;
    }
    if (!emit(code)) return kBadCompressedRecord;
    // The narrower width's bias is looked up beside the test; only the next
    // value's test waits for it, by when it has long arrived. (As a lookup
    // by the new width it held up the whole chain: 8-10 % slower.) The
    // empty asm keeps the lookup out of the choice below: the compiler
    // would otherwise make that a branch, taken as often as the width
    // narrows and mispredicted about as often (8 % slower again).
    std::uint64_t narrower = p.narrowBias[w - 1];
    asm("" : "+r"(narrower));
    const bool narrows = static_cast<std::uint64_t>(code) + bias <= 2 * bias;
    w -= narrows;
    bias = narrows ? narrower : bias;
  }
  if (left == 0) return kNoErr;
  // A damaged stream: mute what is left of the channel.
  for (; left > 0; --left) {
    if (!out.Put(0)) break;
  }
  return kBadCompressedRecord;
}

template <class Output>
OSErr DecodeEitherOrder(BitReader& in, std::int32_t nv, const CoderParams& p, Output& out) {
  return p.second ? DecodeOrder<true>(in, nv, p, out) : DecodeOrder<false>(in, nv, p, out);
}

// The same decoder built for BMI2, whose shifts by a count in any register
// are one instruction each, where the plain ones are three and need the
// count in CL; two shifts by the width are much of a word's work (5 %
// quicker). Everything it calls is inlined into it, and so built alike.
template <class Output>
[[gnu::target("bmi2"), gnu::flatten]] OSErr DecodeWithBmi2(BitReader& in, std::int32_t nv,
                                                            const CoderParams& p, Output& out) {
  return DecodeEitherOrder(in, nv, p, out);
}

template <class Output>
OSErr Decode(BitReader& in, std::int32_t nv, const CoderParams& p, Output& out,
             DecoderIsa isa) {
  assert(isa == DecoderIsa::kPlain || __builtin_cpu_supports("bmi2"));
  return isa == DecoderIsa::kBmi2 ? DecodeWithBmi2(in, nv, p, out)
                                  : DecodeEitherOrder(in, nv, p, out);
}

template <template <class> class Body, class... Args>
auto WithSampleType(int m, Args&&... args) {
  switch (m) {
    case 8:
      return Body<std::int8_t>::Run(std::forward<Args>(args)...);
    case 16:
      return Body<std::int16_t>::Run(std::forward<Args>(args)...);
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
                   const CoderParams& p, DecoderIsa isa) {
    BitReader reader(ib, ibBytes);
    StoreSamples<Sample> out{static_cast<Sample*>(ob), p.nc};
    return Decode(reader, nv, p, out, isa);
  }
};

template <class Sample>
struct DecodeCompared {
  static OSErr Run(const std::uint8_t* ib, std::size_t ibBytes, const void* ob, std::int32_t nv,
                   const CoderParams& p, DecoderIsa isa) {
    BitReader reader(ib, ibBytes);
    CompareSamples<Sample> out{static_cast<const Sample*>(ob), p.nc};
    return Decode(reader, nv, p, out, isa);
  }
};

template <class Sample, bool kSecondOrder>
void TakeBitLengths(const void* ib, std::int32_t nv, int nc, std::uint8_t* bits) {
  SampleResiduals<Sample, kSecondOrder> residuals(static_cast<const Sample*>(ib), nc);
  for (std::int32_t i = 0; i < nv; ++i)
    bits[i] = static_cast<std::uint8_t>(residuals.Take().bitLength);
}

template <class Sample>
struct TakeAllBitLengths {
  static int Run(const void* ib, std::int32_t nv, int nc, bool second, std::uint8_t* bits) {
    if (second) {
      TakeBitLengths<Sample, true>(ib, nv, nc, bits);
    } else {
      TakeBitLengths<Sample, false>(ib, nv, nc, bits);
    }
    return 0;
  }
};

// What one value of bit length L costs at width w, as (bits << 8) | the
// width it leaves before narrowing: w bits when it fits, else the escapes
// and jumps before it. Nothing else decides either, so one table per m
// holds every case; entry [w * kBitLengths + L].
using WideValueTable = std::array<std::int32_t, kBitLengths * kBitLengths>;

WideValueTable MakeWideValueTable(int m) {
  const CoderParams p = MakeParams(m, 1, 1, 1);
  WideValueTable table{};
  for (int w = 1; w <= m + 1; ++w) {
    for (int length = 0; length <= m; ++length) {
      BitCounter counter;
      int width = w;
      PutWideValue(counter, p, width, 0, length);
      table[w * kBitLengths + length] = static_cast<std::int32_t>(counter.bits() << 8) | width;
    }
  }
  return table;
}

const WideValueTable& WideValues(int m) {
  static const WideValueTable tables[] = {MakeWideValueTable(8), MakeWideValueTable(16),
                                          MakeWideValueTable(32)};
  return tables[m == 8 ? 0 : m == 16 ? 1 : 2];
}

// Up to 8 * kVectors trials over the same bit lengths, one per lane of
// kVectors vectors; each lane carries only its width and bit count. The
// zero-run count and run-length bits are the same for every trial, so they
// stay scalar. When any lane's value does not fit its width, every lane of
// that vector takes its cost and new width from the wide-value table (a
// fitting one gets w and w back).
template <int kVectors>
__attribute__((target("avx2"))) void MeasureInLanes(const std::uint8_t* bits, std::int32_t nv,
                                                    int m, const int* floors, const int* ts,
                                                    int count, std::int32_t* sizes) {
  constexpr int kLanes = 8 * kVectors;
  alignas(32) std::int32_t floor[kLanes], t[kLanes], total[kLanes];
  for (int i = 0; i < kLanes; ++i) {
    // Lanes beyond count repeat the last trial. Floor and t as MakeParams
    // takes them.
    const int j = std::min(i, count - 1);
    floor[i] = std::max(std::abs(floors[j]), 1);
    t[i] = std::clamp(ts[j], 0, 31);
  }
  // The width narrows after a value of length L while it is above
  // narrowAbove[L] (CoderParams), and a value fits while the width is
  // above fitsAbove[L]: L < w, or w >= m.
  __m256i narrowAbove[kBitLengths][kVectors];
  std::int32_t fitsAbove[kBitLengths];
  __m256i w[kVectors], laneBits[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    const __m256i floorLanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(floor + 8 * v));
    const __m256i tLanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(t + 8 * v));
    narrowAbove[0][v] = floorLanes;
    for (int length = 1; length < kBitLengths; ++length) {
      narrowAbove[length][v] =
          _mm256_max_epi32(floorLanes, _mm256_add_epi32(tLanes, _mm256_set1_epi32(length)));
    }
    w[v] = _mm256_min_epi32(_mm256_add_epi32(floorLanes, _mm256_set1_epi32(4)),
                            _mm256_set1_epi32(m));
    laneBits[v] = _mm256_setzero_si256();
  }
  for (int length = 0; length < kBitLengths; ++length) fitsAbove[length] = std::min(length, m - 1);
  const std::int32_t* wide = WideValues(m).data();
  const __m256i rowStride = _mm256_set1_epi32(kBitLengths);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);

  BitCounter runBits;
  std::int32_t run = 0;
  for (std::int32_t i = 0; i < nv; ++i) {
    const int length = bits[i];
    if (length == 0) {
      if (++run > rtrig) continue;
    } else if (run != 0) {
      if (run >= rtrig) PutRunLength(runBits, static_cast<std::uint32_t>(run - rtrig + 1));
      run = 0;
    }
    const __m256i fitCut = _mm256_set1_epi32(fitsAbove[length]);
    for (int v = 0; v < kVectors; ++v) {
      const __m256i fits = _mm256_cmpgt_epi32(w[v], fitCut);
      if (_mm256_movemask_epi8(fits) == -1) {
        laneBits[v] = _mm256_add_epi32(laneBits[v], w[v]);
      } else {
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(w[v], rowStride),
                                            _mm256_set1_epi32(length));
        const __m256i entry = _mm256_i32gather_epi32(wide, at, 4);
        laneBits[v] = _mm256_add_epi32(laneBits[v], _mm256_srli_epi32(entry, 8));
        w[v] = _mm256_and_si256(entry, lowByte);
      }
      // The compare gives -1 where the width narrows.
      w[v] = _mm256_add_epi32(w[v], _mm256_cmpgt_epi32(w[v], narrowAbove[length][v]));
    }
  }
  for (int v = 0; v < kVectors; ++v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(total + 8 * v), laneBits[v]);
  }
  for (int i = 0; i < count; ++i) {
    const std::uint64_t laneTotal = static_cast<std::uint32_t>(total[i]) + runBits.bits();
    sizes[i] = static_cast<std::int32_t>((laneTotal + 7) / 8);
  }
}

}  // namespace

TrialCoder::Lanes TrialCoder::BestLanes() {
  static const Lanes best = std::getenv("VEZAZI_PLAIN_TRIALS") == nullptr &&
                                    __builtin_cpu_supports("avx2")
                                ? Lanes::kAvx2
                                : Lanes::kPlain;
  return best;
}

void TrialCoder::MeasureMany(const int* floors, const int* ts, int count, std::int32_t* sizes,
                             Lanes lanes) const {
  if (lanes == Lanes::kPlain || bits_.empty()) {
    for (int i = 0; i < count; ++i) sizes[i] = Measure(floors[i], ts[i]);
    return;
  }
  assert(__builtin_cpu_supports("avx2"));
  // As few vectors as hold the trials, up to eight: each doubling shares
  // the per-value work among more lanes, and sixteen gained nothing
  // measurable (bench/README.md).
  const std::uint8_t* bits = bits_.data();
  const auto nv = static_cast<std::int32_t>(bits_.size());
  for (int i = 0; i < count; i += 64) {
    const int n = count - i;
    if (n > 32) {
      MeasureInLanes<8>(bits, nv, m_, floors + i, ts + i, std::min(n, 64), sizes + i);
    } else if (n > 16) {
      MeasureInLanes<4>(bits, nv, m_, floors + i, ts + i, n, sizes + i);
    } else if (n > 8) {
      MeasureInLanes<2>(bits, nv, m_, floors + i, ts + i, n, sizes + i);
    } else {
      MeasureInLanes<1>(bits, nv, m_, floors + i, ts + i, n, sizes + i);
    }
  }
}

void TrialCoder::Reset(const void* ib, std::int32_t nv, int m, bool secondOrder, int nc) {
  m_ = m;
  secondOrder_ = secondOrder;
  bits_.resize(static_cast<std::size_t>(std::max(nv, 0)));
  if (nv > 0)
    WithSampleType<TakeAllBitLengths>(m, ib, nv, std::max(nc, 1), secondOrder, bits_.data());
}

std::int32_t TrialCoder::Measure(int floor, int t) const {
  if (bits_.empty()) return 0;
  const CoderParams p = MakeParams(m_, secondOrder_ ? -floor : floor, t, 1);
  BitCounter counter;
  PutCodeWords(StoredBitLengths(bits_.data()), static_cast<std::int32_t>(bits_.size()), p, counter);
  return static_cast<std::int32_t>((counter.bits() + 7) / 8);
}

std::size_t KuvMaxCodedBytes(std::int32_t nv, int m) {
  // Values take at most m + 1 bits each; every escape or jump widens by at
  // least one bit and only values narrow, so there are at most nv + m + 1 of
  // them; a run length takes at most 63 bits and needs five samples.
  const std::int64_t words = std::int64_t{std::max(nv, 0)} + m + 2;
  return static_cast<std::size_t>(words * (2 * (m + 1) + 13) / 8 + 16);
}

std::int32_t sDoKUV(const void* ib, std::uint8_t* ob, std::size_t obBytes, std::int32_t nv, int m,
                    int g, int t, int nc) {
  assert(obBytes >= KuvMaxCodedBytes(nv, m));
  if (nv <= 0) return 0;
  return WithSampleType<EncodeStored>(m, ib, ob, obBytes, nv, MakeParams(m, g, t, nc));
}

std::int32_t tsDoKUV(const void* ib, std::int32_t nv, int m, int g, int t, int nc) {
  if (nv <= 0) return 0;
  return WithSampleType<EncodeCounted>(m, ib, nv, MakeParams(m, g, t, nc));
}

DecoderIsa BestDecoderIsa() {
  static const DecoderIsa best =
      __builtin_cpu_supports("bmi2") ? DecoderIsa::kBmi2 : DecoderIsa::kPlain;
  return best;
}

OSErr sUnDoKUV(const std::uint8_t* ib, std::size_t ibBytes, void* ob, std::int32_t nv, int m, int g,
               int t, int nc, DecoderIsa isa) {
  return WithSampleType<DecodeStored>(m, ib, ibBytes, ob, nv, MakeParams(m, g, t, nc), isa);
}

OSErr vUnDoKUV(const std::uint8_t* ib, std::size_t ibBytes, const void* ob, std::int32_t nv, int m,
               int g, int t, int nc, DecoderIsa isa) {
  return WithSampleType<DecodeCompared>(m, ib, ibBytes, ob, nv, MakeParams(m, g, t, nc), isa);
}

}  // namespace vz
