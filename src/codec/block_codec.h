// The lossless block codec: one channel of one block of integer samples to
// a string of bits and back.
//
// Each sample's residual (first or second difference, taken modulo 2^m) is
// written as a two's-complement field of the current width w:
//   value     any residual that fits w bits (|r| < 2^(w-1)), or any at w >= m
//   escape    e = -2^(w-1): the next word is one bit wider
//   jump      after an escape, a small word J = e/2 + n - 2: n bits wider
//   run       after the fourth zero residual in a row, the count of further
//             zeros before the next non-zero one, Elias gamma coded
// The width narrows by one after each value that is small against it, never
// below |g|. The coded bytes carry no length: the decoder stops after nv
// samples, and reads every bit beyond the bytes it is given as 0.
//
// Samples are m-bit signed integers (int8, int16 or int32, host order), one
// channel of interleaved frames: successive samples are nc apart.
//   g > 0  first-order predictor, width floor g
//   g < 0  second-order predictor, width floor -g
//   t      narrowing shift, 1 to 7
// Every call starts afresh; nothing carries from one call to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/errors.h"

namespace vz {

inline constexpr int rtrig = 4;  // zero residuals coded before a run starts

// Bytes the encoder may store for nv samples of m bits, whatever the
// samples and parameters; give sDoKUV at least this much room.
std::size_t KuvMaxCodedBytes(std::int32_t nv, int m);

// Codes nv samples into ob and returns the bytes to keep: trailing zero
// bytes are dropped (0 when all are zero). Returns 0 for nv = 0.
std::int32_t sDoKUV(const void* ib, std::uint8_t* ob, std::size_t obBytes, std::int32_t nv, int m,
                    int g, int t, int nc);

// The same decisions, storing nothing: the bytes the code words occupy,
// trailing zero bytes included.
std::int32_t tsDoKUV(const void* ib, std::int32_t nv, int m, int g, int t, int nc);

// The bits each residual of a channel needs depend only on the samples and
// the predictor order; a parameter search measures many (floor, t) pairs
// over them. Measure(floor, t) equals tsDoKUV with g = floor (first order)
// or g = -floor (second order).
//
// MeasureMany measures count pairs at once: on an AVX2 processor the trials
// run side by side in the lanes of vectors, eight to a vector and up to 64
// in one walk of the bit lengths; the plain path measures them one after
// another. Both give Measure's sizes.
class TrialCoder {
 public:
  enum class Lanes { kPlain, kAvx2 };
  // AVX2 where the processor has it, unless VEZAZI_PLAIN_TRIALS is set in
  // the environment (to compare the two on one machine).
  static Lanes BestLanes();
  // Trials one vector holds: MeasureMany measures up to this many for
  // about the cost of one.
  static constexpr int LaneCount(Lanes lanes) { return lanes == Lanes::kAvx2 ? 8 : 1; }

  void Reset(const void* ib, std::int32_t nv, int m, bool secondOrder, int nc);
  std::int32_t Measure(int floor, int t) const;
  // sizes[i] = Measure(floors[i], ts[i]) for i below count. Callers ask
  // for kAvx2 only where the processor has AVX2.
  void MeasureMany(const int* floors, const int* ts, int count, std::int32_t* sizes,
                   Lanes lanes) const;

 private:
  std::vector<std::uint8_t> bits_;
  int m_ = 16;
  bool secondOrder_ = false;
};

// The decoder is built twice: plain, and for BMI2's shifts, which make it
// about 5 % quicker. The best the processor runs is the default; callers
// ask for kBmi2 only where the processor has BMI2. Both decode alike.
enum class DecoderIsa { kPlain, kBmi2 };
DecoderIsa BestDecoderIsa();

// Decodes nv samples from the ibBytes bytes at ib into ob with stride nc.
// Whatever the bytes, it reads only them and writes only the nv samples; a
// stream that cannot come from the encoder (a jump beyond the widest width)
// mutes the rest of the channel and gives 676. A run prefix stops counting
// after 27 zero bits: the run then covers the rest of the block, which is
// how every block that ends in silence is read.
OSErr sUnDoKUV(const std::uint8_t* ib, std::size_t ibBytes, void* ob, std::int32_t nv, int m, int g,
               int t, int nc, DecoderIsa isa = BestDecoderIsa());

// Decodes like sUnDoKUV but compares with the samples at ob: 0 when all nv
// match, 676 at the first that does not or when the stream is malformed.
OSErr vUnDoKUV(const std::uint8_t* ib, std::size_t ibBytes, const void* ob, std::int32_t nv, int m,
               int g, int t, int nc, DecoderIsa isa = BestDecoderIsa());

}  // namespace vz
