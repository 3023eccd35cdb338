/*
 * Tests the KUV block codec both by round trip and by exact bytes. Code runs the storing encoder
 * sDoKUV and the size-only encoder tsDoKUV on one channel of an interleaved signal, and sUnDoKUV
 * decodes the result while vUnDoKUV checks it against the original. The size-only count may exceed
 * the stored length only by trailing zero bytes that are trimmed from the stored output, and
 * decoders must rebuild those zeros without reading past the length they are given. ExtremeSignals
 * supplies synthetic signals for each sample width, and corpus files supply real ones.
 * TrialCoder's single and batched measures, on plain and AVX2 lanes, must each equal tsDoKUV for
 * the same floor, order and t.
 */
#include "codec/block_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/corpus.h"
#include "support/read_stream.h"

namespace vz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One coding of one channel. kept is what sDoKUV returns and counted is what tsDoKUV returns for
// the same input; the tests expect counted to be at least kept.
struct Coded {
  Bytes bytes;  // trimmed as stored
  std::int32_t kept;
  std::int32_t counted;
};

// Codes the channel that starts at index channel of a signal interleaved over nc channels. nv
// rounds up: 10 samples with nc = 3 give channel 0 four samples (0, 3, 6, 9) and channel 2 three,
// since (10 - 2 + 2) / 3 = 3. Only the first kept bytes of the buffer are copied out.
template <class Sample>
Coded Code(const std::vector<Sample>& samples, int m, int g, int t, int nc = 1, int channel = 0) {
  const auto nv = std::int32_t((samples.size() - channel + nc - 1) / nc);
  Bytes out(KuvMaxCodedBytes(nv, m));
  Coded c;
  c.kept = sDoKUV(samples.data() + channel, out.data(), out.size(), nv, m, g, t, nc);
  c.counted = tsDoKUV(samples.data() + channel, nv, m, g, t, nc);
  c.bytes.assign(out.begin(), out.begin() + c.kept);
  return c;
}

// A small first-order case with fixed stored bytes. counted is 10 while kept is 8, so two zero
// bytes at the end are trimmed, yet decoding the 8 bytes still yields all 12 samples.
TEST(BlockCodecTest, WorkedExampleGoldenBytes) {
  const std::vector<std::int16_t> samples = {0, 0, 0, 0, 0, 0, 0, 3, 3, -20, 1000, 1000};
  const Coded c = Code(samples, 16, 2, 2);
  EXPECT_EQ(c.bytes, (Bytes{0x00, 0x00, 0x09, 0x51, 0x75, 0xE0, 0xC5, 0x01}));
  EXPECT_EQ(c.kept, 8);
  EXPECT_EQ(c.counted, 10);
  std::vector<std::int16_t> back(samples.size());
  EXPECT_EQ(sUnDoKUV(c.bytes.data(), c.bytes.size(), back.data(), 12, 16, 2, 2, 1), 0);
  EXPECT_EQ(back, samples);
}

// Cases with fixed sizes. An empty byte list means only the counted size and the round trip are
// checked, not the stored bytes. A negative g selects second order, as in the trial tests below.
TEST(BlockCodecTest, StatedByteSequences) {
  const struct {
    const char* name;
    std::vector<std::int16_t> samples;
    int g;
    Bytes bytes;
    std::int32_t counted;
  } cases[] = {
      {"full-scale jump to -32768", {0, -32768}, 2, {0x02, 0x1C, 0xE0}, 5},
      {"second-order ramp", {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, -2, {}, 6},
      {"silence", std::vector<std::int16_t>(300, 0), 3, {}, 3},
  };
  for (const auto& c : cases) {
    const Coded coded = Code(c.samples, 16, c.g, 2);
    if (!c.bytes.empty()) {
      EXPECT_EQ(coded.bytes, c.bytes) << c.name;
    }
    EXPECT_EQ(coded.counted, c.counted) << c.name;
    // Filled with 77 so that a decoder that leaves any sample unwritten fails the comparison, even
    // when it is given no bytes at all.
    std::vector<std::int16_t> back(c.samples.size(), 77);
    EXPECT_EQ(sUnDoKUV(coded.bytes.data(), coded.bytes.size(), back.data(),
                       std::int32_t(back.size()), 16, c.g, 2, 1),
              0)
        << c.name;
    EXPECT_EQ(back, c.samples) << c.name;
  }
  // The ramp has constant second differences, so its second-order coding stores only 3 of its 6
  // counted bytes. For 300 zeros none are stored, though 3 are counted.
  EXPECT_EQ(
      Code(std::vector<std::int16_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 16, -2, 2)
          .kept,
      3);
  EXPECT_EQ(Code(std::vector<std::int16_t>(300, 0), 16, 3, 2).kept, 0);
}

// Each zero narrows the code width by one, starting from 6. After four zeros the run bit is
// written instead of a fifth code word.
TEST(BlockCodecTest, FourZerosThenAValueWriteTheOneBitRun) {
  const Coded c = Code(std::vector<std::int16_t>{0, 0, 0, 0, -5}, 16, 2, 2);
  std::vector<std::int16_t> back(5);
  EXPECT_EQ(sUnDoKUV(c.bytes.data(), c.bytes.size(), back.data(), 5, 16, 2, 2, 1), 0);
  EXPECT_EQ(back, (std::vector<std::int16_t>{0, 0, 0, 0, -5}));
  // Zero code words of 6, 5, 4 and 3 bits, then the run bit 1.
  ASSERT_GE(c.bytes.size(), 3u);
  EXPECT_EQ(c.bytes[0], 0);
  EXPECT_EQ(c.bytes[1], 0);
  // The 18 zero bits fill bytes 0 and 1 and the top two bits of byte 2, so the run bit is the
  // third bit from the top of byte 2. Masked with 0xE0, that byte reads 0x20.
  EXPECT_EQ(c.bytes[2] & 0xE0, 0x20);
}

// Signals of nv samples that stress one part of the coder each.
template <class Sample>
std::vector<std::pair<const char*, std::vector<Sample>>> ExtremeSignals(std::size_t n) {
  using Limits = std::numeric_limits<Sample>;
  std::mt19937 random(1234);
  std::vector<Sample> silence(n, 0), noise(n), alternating(n), minimums(n), ramp(n), mixed(n),
      lengths(n);
  // First, steps of every bit length from 0 to m in random order, and half
  // the samples repeat the one before: widths jump and narrow all the time,
  // and zero runs of many lengths end. Then quiet steps, a full-scale one
  // and loud ones after it, over and over: some trials stay at the widest
  // width (m + 1) while others narrow and widen again.
  const int m = Limits::digits + 1;
  // Bit lengths for the second half, taken in turn by i modulo 16: eight quiet steps of length 1,
  // then full-scale (m) steps and loud ones near it.
  const int loud[] = {1, 1, 1, 1, 1, 1, 1, 1, m, m - 6, m - 6, m - 1, m - 6, m - 2, m, m - 3};
  std::uniform_int_distribution<int> bitLength(0, m);
  std::uint32_t level = 0;
  for (std::size_t i = 0; i < n; ++i) {
    noise[i] = static_cast<Sample>(random());
    alternating[i] = i % 2 ? Limits::max() : Limits::min();
    // Seven zeros, then seven minimums, alternately.
    minimums[i] = (i / 7) % 2 ? Limits::min() : 0;
    ramp[i] = static_cast<Sample>(std::int64_t(i) * 97 - 20000);
    // Blocks of 50: 40 zeros, then 10 values in -100..99, so a zero run of 40 ends again and
    // again.
    mixed[i] = i % 50 < 40 ? 0 : static_cast<Sample>(random() % 200) - 100;
    const bool random_part = i < n / 2;
    // Sample 0 always draws a step. In the first half each later sample has an even chance of
    // repeating the one before; in the second half every sample draws a step.
    if (i == 0 || !random_part || random() % 2 != 0) {
      const int length = random_part ? bitLength(random) : loud[i % std::size(loud)];
      // Of m bits, only -2^(m-1) is left after the residual wraps.
      const std::uint32_t low = length == 0 ? 0 : std::uint32_t{1} << (length - 1);
      // A step of length L has a magnitude in [2^(L-1), 2^L): for L = 5 that is 16 to 31. Length 0
      // gives exactly 0, and length m gives exactly 2^(m-1).
      const std::uint32_t magnitude = length == 0 || length == m ? low : low + random() % low;
      // level is unsigned and wraps. Cast to Sample, only its low bits are kept, so steps of
      // either sign land within the sample range.
      level += random() % 2 ? magnitude : 0u - magnitude;
    }
    lengths[i] = static_cast<Sample>(level);
  }
  return {{"silence", silence},
          {"full-scale noise", noise},
          {"alternating extremes", alternating},
          {"runs of the minimum", minimums},
          {"ramp", ramp},
          {"zero runs and small values", mixed},
          {"every bit length", lengths},
          {"one sample", std::vector<Sample>{Limits::min()}}};
}

// Round-trips every channel of an interleaved signal, and stops early if the signal has fewer
// samples than channels. Each decoder writes at stride nc into a buffer prefilled with 0x55, so
// the loops catch both a wrong sample in the channel and any write into another channel. vUnDoKUV
// then checks the same bytes against the original channel.
template <class Sample>
void ExpectRoundTrips(const std::vector<Sample>& samples, int m, int g, int t, int nc,
                      const char* name) {
  for (int channel = 0; channel < nc && channel < int(samples.size()); ++channel) {
    const Coded c = Code(samples, m, g, t, nc, channel);
    const auto nv = std::int32_t((samples.size() - channel + nc - 1) / nc);
    SCOPED_TRACE(testing::Message() << name << " m=" << m << " g=" << g << " t=" << t
                                    << " nc=" << nc << " channel=" << channel);
    ASSERT_GE(c.counted, c.kept);
    for (const auto isa : {DecoderIsa::kPlain, DecoderIsa::kBmi2}) {
      // Both builds of the decoder run wherever the tests run.
      if (isa == DecoderIsa::kBmi2) {
        ASSERT_TRUE(__builtin_cpu_supports("bmi2")) << "cannot test the BMI2 decoder here";
      }
      SCOPED_TRACE(isa == DecoderIsa::kBmi2 ? "BMI2 decoder" : "plain decoder");
      std::vector<Sample> back(samples.size(), 0x55);
      ASSERT_EQ(
          sUnDoKUV(c.bytes.data(), c.bytes.size(), back.data() + channel, nv, m, g, t, nc, isa), 0);
      for (std::size_t i = channel; i < samples.size(); i += nc) ASSERT_EQ(back[i], samples[i]) << i;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        if (int(i % nc) != channel) {
          ASSERT_EQ(back[i], Sample(0x55)) << "wrote outside its channel";
        }
      }
      ASSERT_EQ(vUnDoKUV(c.bytes.data(), c.bytes.size(), samples.data() + channel, nv, m, g, t, nc,
                         isa),
                0);
    }
  }
}

template <class Sample>
void RoundTripEveryParameter(int m) {
  // 301 samples with nc = 3 give channels of 101, 100 and 100 samples. g covers every nonzero
  // value from -16 to 16, even for 32-bit samples.
  for (const auto& [name, samples] : ExtremeSignals<Sample>(301)) {
    for (int g = -16; g <= 16; ++g) {
      if (g == 0) continue;
      for (int t = 1; t <= 7; ++t) {
        for (int nc : {1, 3}) ExpectRoundTrips(samples, m, g, t, nc, name);
      }
    }
  }
}

TEST(BlockCodecTest, ExtremeSignalsRoundTripAtEveryParameter) {
  RoundTripEveryParameter<std::int8_t>(8);
  RoundTripEveryParameter<std::int16_t>(16);
  RoundTripEveryParameter<std::int32_t>(32);
}

TEST(BlockCodecTest, RealBlocksRoundTrip) {
  const auto manifest = test::LoadCorpusManifest();
  VZ_REQUIRE_CORPUS(manifest);
  for (const char* file : {"music_s16_2ch_44100.wav", "speech_s16_1ch_48000.wav",
                           "music_u8_2ch_22050.wav", "surround_s16_6ch_48000.wav"}) {
    const auto r = test::ReadStream(test::CorpusPath(file));
    ASSERT_EQ(r.headerErr, 0) << file;
    const int nc = r.info.sd.numChannels;
    const std::size_t blockBytes = std::size_t(r.info.BufferSize);
    // A block from the middle of the file, where the sound is.
    const std::size_t at = r.samples.size() / 2 / blockBytes * blockBytes;
    const std::uint8_t* block = r.samples.data() + at;
    for (int g : {-6, -2, 1, 3, 8, 16}) {
      for (int t : {1, 2, 4, 7}) {
        // 16-bit blocks are copied into int16 samples. Any other block is taken byte by byte as
        // int8, with m = 8 and g clamped to -8..8.
        if (r.info.sd.sampleSize == 16) {
          std::vector<std::int16_t> s(blockBytes / 2);
          std::memcpy(s.data(), block, blockBytes);
          ExpectRoundTrips(s, 16, g, t, nc, file);
        } else {
          std::vector<std::int8_t> s(block, block + blockBytes);
          ExpectRoundTrips(s, 8, std::clamp(g, -8, 8), t, nc, file);
        }
      }
    }
  }
}

// Codes a second time into a buffer prefilled with 0xAA. The bytes from kept onward must be zero
// up to exactly counted, so the two sizes differ only by trimmed zero bytes; any 0xAA the encoder
// leaves unwritten would end the zero count early.
TEST(BlockCodecTest, SizeOnlyEncoderCountsTheDroppedZeroBytes) {
  for (const auto& [name, samples] : ExtremeSignals<std::int16_t>(500)) {
    for (int g : {-3, 2, 9}) {
      const Coded c = Code(samples, 16, g, 2);
      Bytes full(KuvMaxCodedBytes(500, 16), 0xAA);
      sDoKUV(samples.data(), full.data(), full.size(), std::int32_t(samples.size()), 16, g, 2, 1);
      std::int32_t zeros = 0;
      while (c.kept + zeros < c.counted && full[c.kept + zeros] == 0) ++zeros;
      EXPECT_EQ(c.counted, c.kept + zeros) << name << " g=" << g;
    }
  }
  // With no samples, nothing is counted, even when the input pointer is null.
  EXPECT_EQ(tsDoKUV(nullptr, 0, 16, 2, 2, 1), 0);
}

TEST(BlockCodecTest, TrialMeasuresEqualTheSizeOnlyEncoder) {
  for (const auto& [name, samples] : ExtremeSignals<std::int16_t>(700)) {
    if (samples.size() < 701) continue;
    for (bool second : {false, true}) {
      TrialCoder trial;
      // Reset takes the second of two interleaved channels: 350 samples from index 1 at stride 2,
      // the same samples that tsDoKUV is given below.
      trial.Reset(samples.data() + 1, 350, 16, second, 2);
      for (int floor = 1; floor <= 17; ++floor) {
        for (int t = 1; t <= 7; ++t) {
          // A trial maps to g as its floor for first order and as the negated floor for second
          // order.
          const int g = second ? -floor : floor;
          ASSERT_EQ(trial.Measure(floor, t), tsDoKUV(samples.data() + 1, 350, 16, g, t, 2))
              << name << " g=" << g << " t=" << t;
        }
      }
    }
  }
}

// Every floor a search measures and one beyond, with every t, in a fixed
// shuffled order so that each lane meets all kinds of trial; measured in
// batches of odd sizes too, so lanes beyond the count are left unused.
template <class Sample>
void ExpectTrialLanesMeasureAsTheSizeOnlyEncoder(int m, TrialCoder::Lanes lanes) {
  // With m = 16 there are 17 floors and 7 values of t, so 119 pairs.
  std::vector<std::pair<int, int>> pairs;
  for (int floor = 1; floor <= m + 1; ++floor) {
    for (int t = 1; t <= 7; ++t) pairs.push_back({floor, t});
  }
  std::shuffle(pairs.begin(), pairs.end(), std::mt19937(99));
  std::vector<int> floors, ts;
  for (const auto& [floor, t] : pairs) floors.push_back(floor), ts.push_back(t);
  const int all = int(pairs.size());
  // Length 0 yields empty signals. ExtremeSignals also adds its one-sample signal at every length.
  for (const std::size_t n : {0, 6, 301, 4099}) {
    for (const auto& [name, samples] : ExtremeSignals<Sample>(n)) {
      const auto nv = std::int32_t(samples.size());
      for (const bool second : {false, true}) {
        SCOPED_TRACE(testing::Message() << name << " m=" << m << " nv=" << nv
                                        << " second order=" << second);
        TrialCoder trial;
        trial.Reset(samples.data(), nv, m, second, 1);
        // Each batch takes the first count pairs of the shuffled list, from a single pair up to
        // all of them.
        for (const int count : {1, 3, 8, 13, 29, all}) {
          // Prefilled with -1 so that a lane that leaves its result unwritten fails the
          // comparison.
          std::vector<std::int32_t> sizes(count, -1);
          trial.MeasureMany(floors.data(), ts.data(), count, sizes.data(), lanes);
          for (int i = 0; i < count; ++i) {
            const int g = second ? -floors[i] : floors[i];
            ASSERT_EQ(sizes[i], tsDoKUV(samples.data(), nv, m, g, ts[i], 1))
                << "g=" << g << " t=" << ts[i] << " trial " << i << " of " << count;
          }
        }
      }
    }
  }
}

TEST(BlockCodecTest, TrialLanesMeasureAsTheSizeOnlyEncoder) {
  for (const auto lanes : {TrialCoder::Lanes::kPlain, TrialCoder::Lanes::kAvx2}) {
    // Both paths run wherever the tests run: a processor without AVX2
    // fails here rather than leaving the vector path untested.
    if (lanes == TrialCoder::Lanes::kAvx2) {
      ASSERT_TRUE(__builtin_cpu_supports("avx2")) << "cannot test the AVX2 lanes here";
    }
    SCOPED_TRACE(lanes == TrialCoder::Lanes::kAvx2 ? "AVX2 lanes" : "plain");
    ExpectTrialLanesMeasureAsTheSizeOnlyEncoder<std::int8_t>(8, lanes);
    ExpectTrialLanesMeasureAsTheSizeOnlyEncoder<std::int16_t>(16, lanes);
    ExpectTrialLanesMeasureAsTheSizeOnlyEncoder<std::int32_t>(32, lanes);
  }
}

// The bytes past the given length hold 0xFF. A decoder that read them, instead of supplying the
// trimmed zeros, would see ones where zeros belong.
TEST(BlockCodecTest, BytesBeyondTheCodedOnesAreNeverRead) {
  std::vector<std::int16_t> samples(400, 0);
  samples[0] = 1234;  // then silence: the decoder reads far past the kept bytes
  const Coded c = Code(samples, 16, 4, 3);
  Bytes dirty = c.bytes;
  dirty.resize(c.bytes.size() + 64, 0xFF);  // a reused buffer's old contents
  std::vector<std::int16_t> back(samples.size());
  EXPECT_EQ(sUnDoKUV(dirty.data(), c.bytes.size(), back.data(), 400, 16, 4, 3, 1), 0);
  EXPECT_EQ(back, samples);
}

TEST(BlockCodecTest, VerifyingDecoderFindsAChangedSample) {
  std::vector<std::int16_t> samples(1000);
  // i * i % 3001 keeps every sample within 0..3000, a varied signal that fits int16. Flipping the
  // lowest bit of one sample must make the verifying decode report kBadCompressedRecord.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(i * i % 3001);
  const Coded c = Code(samples, 16, -3, 2);
  EXPECT_EQ(vUnDoKUV(c.bytes.data(), c.bytes.size(), samples.data(), 1000, 16, -3, 2, 1), 0);
  samples[777] ^= 1;
  EXPECT_EQ(vUnDoKUV(c.bytes.data(), c.bytes.size(), samples.data(), 1000, 16, -3, 2, 1),
            kBadCompressedRecord);
}

// On this invalid jump the decoder reports kBadCompressedRecord and leaves all four samples zero
// instead of the 99s they held. The verifying decoder reports the same error.
TEST(BlockCodecTest, JumpBeyondTheWidestWidthMutesTheRest) {
  // Width 6: the escape 100000, then at width 7 the word 0011111, a jump of 65.
  const Bytes bytes = {0x80, 0xF8};
  std::vector<std::int16_t> back(4, 99);
  EXPECT_EQ(sUnDoKUV(bytes.data(), bytes.size(), back.data(), 4, 16, 2, 2, 1),
            kBadCompressedRecord);
  EXPECT_EQ(back, (std::vector<std::int16_t>(4, 0)));
  EXPECT_EQ(vUnDoKUV(bytes.data(), bytes.size(), back.data(), 4, 16, 2, 2, 1),
            kBadCompressedRecord);
}

}  // namespace
}  // namespace vz
