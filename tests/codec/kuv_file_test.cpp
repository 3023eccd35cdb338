// KUV files written and read back: their layout, their exact bytes for fixed
// samples, the precision drop and its restoration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "codec/block_codec.h"
#include "codec/kuv_container.h"
#include "sound/byte_order.h"
#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/write_stream.h"

namespace vz {
namespace {

using test::Bytes;

// 10000 frames at 44100 Hz: two full blocks of 4412 and a short one of 1176.
constexpr int kFrames = 10000;

std::string MakeInput(const test::TempDir& dir) {
  return dir.Write("in.wav", test::SimpleWav(2, 44100, 16, test::Tones16(kFrames, 2)));
}

TEST(KuvFileTest, LayoutOfAFinishedFile) {
  test::TempDir dir;
  const auto result = test::ConvertPlain(MakeInput(dir), dir.Path("out.kuv"));
  ASSERT_EQ(result.err, 0);
  const Bytes f = test::ReadFileBytes(dir.Path("out.kuv"));
  const std::uint32_t tableAt = LoadBE32(&f[46]);
  EXPECT_EQ(std::memcmp(&f[0], "FORM", 4), 0);
  EXPECT_EQ(LoadBE32(&f[4]), tableAt - 8);
  EXPECT_EQ(std::memcmp(&f[8], "kuvACOMM", 8), 0);
  EXPECT_EQ(LoadBE32(&f[16]), 18u);
  EXPECT_EQ(LoadBE16(&f[20]), 2);
  EXPECT_EQ(LoadBE32(&f[22]), std::uint32_t(kFrames));
  EXPECT_EQ(LoadBE16(&f[26]), 16);
  EXPECT_EQ(std::memcmp(&f[28], "\x40\x0E\xAC\x44\0\0\0\0\0\0", 10), 0);
  EXPECT_EQ(std::memcmp(&f[38], "SSND", 4), 0);
  EXPECT_EQ(LoadBE32(&f[42]), tableAt - 46);
  EXPECT_EQ(LoadBE32(&f[50]), 4412u);

  // The table: -g, then the block positions coded second order at m = 32.
  const int g = -static_cast<std::int8_t>(f[tableAt]);
  ASSERT_GE(g, 2);
  ASSERT_LE(g, 9);
  std::int32_t positions[4];
  ASSERT_EQ(sUnDoKUV(&f[tableAt + 1], f.size() - tableAt - 1, positions, 4, 32, -g, 1, 1), 0);
  EXPECT_EQ(positions[0], 54);
  EXPECT_EQ(positions[3], std::int32_t(tableAt));
  // Each block starts where the previous ended; the last one announces its
  // short frame count first.
  EXPECT_EQ(f[positions[0]], 0);  // channel 0's record
  const std::uint8_t frameCount[] = {0xFF, 0x00, 0x00, 0x04, 0x00, 0x00, 0x04, 0x98};
  EXPECT_EQ(std::memcmp(&f[positions[2]], frameCount, 8), 0);  // 1176 frames
}

TEST(KuvFileTest, AFullDiskFailsEveryWriteInTheSystemsWords) {
  const auto unbufferedFull = [] {
    SharedFile full = OpenFile("/dev/full", "wb");
    if (full) std::setvbuf(full.get(), nullptr, _IONBF, 0);
    return full;
  };
  SoundInfo so = test::StreamShape(2, 16, 44100);
  so.FileType = kTypeKUV;
  so.File = unbufferedFull();
  ASSERT_TRUE(so.File);
  ForgetFailureCause();
  EXPECT_EQ(WriteHeader(&so), kIOError);
  EXPECT_EQ(FailureCause(kIOError), "No space left on device");

  // A block after the first, once the disk has filled.
  test::TempDir dir;
  so = test::StreamShape(2, 16, 44100);
  so.FileType = kTypeKUV;
  so.File = OpenFile(dir.Path("o.kuv"), "wb");
  so.FramesInBuffer = so.FramesPerBlock;
  std::fill_n(so.Buffer.get(), so.BufferSize, 0x5A);
  ASSERT_EQ(WriteBlock(&so), kNoErr);
  so.File = unbufferedFull();
  ForgetFailureCause();
  EXPECT_EQ(WriteBlock(&so), kRecordWriteShort);
  EXPECT_EQ(FailureCause(kRecordWriteShort), "No space left on device");
}

TEST(KuvFileTest, FixedSamplesGiveTheSameBytesAtEveryEffortAndPrecision) {
  // Recorded from this implementation; a change here changes the format.
  const struct {
    const char* effort;
    int precision;
    std::uint64_t hash;
  } golden[] = {
#include "kuv_golden_hashes.inc"
  };
  for (const auto& e : test::kEfforts) {
    for (int precision : {16, 12, 8, 6, 2}) {
      test::TempDir dir;
      const auto result =
          test::ConvertPlain(MakeInput(dir), dir.Path("out.kuv"), std::int16_t(precision), e.coder);
      ASSERT_EQ(result.err, 0);
      const std::uint64_t hash = test::Fnv1a(test::ReadFileBytes(dir.Path("out.kuv")));
      bool found = false;
      for (const auto& g : golden) {
        if (!std::strcmp(g.effort, e.name) && g.precision == precision) {
          EXPECT_EQ(hash, g.hash) << e.name << " " << precision;
          found = true;
        }
      }
      EXPECT_TRUE(found) << "{\"" << e.name << "\", " << precision << ", 0x" << std::hex << hash
                         << "ull},";
    }
  }
}

// What the reader gives back for a 16-bit sample x kept at `precision` bits,
// before any smoothing.
int Restored(int x, int precision) {
  const int loss = 16 - precision;
  if (loss <= 7) return static_cast<std::int16_t>((x >> loss) << loss);
  return static_cast<std::int8_t>(static_cast<std::int8_t>(x >> loss) << (8 - precision));
}

TEST(KuvFileTest, LowerPrecisionsReadBackAtTheKeptBits) {
  const Bytes input = test::Tones16(kFrames, 1);
  for (int precision : {16, 15, 12, 9, 8, 7}) {
    test::TempDir dir;
    const std::string in = dir.Write("in.wav", test::SimpleWav(1, 44100, 16, input));
    ASSERT_EQ(test::Convert(in, dir.Path("o.kuv"), std::int16_t(precision)).err, 0);
    const auto r = test::ReadStream(dir.Path("o.kuv"));
    ASSERT_EQ(r.headerErr, 0);
    ASSERT_EQ(r.blockErr, 0);
    EXPECT_EQ(r.info.sd.sampleSize, precision);
    const int bytesPerSample = precision > 8 ? 2 : 1;
    ASSERT_EQ(r.samples.size(), std::size_t(kFrames * bytesPerSample));
    for (int i = 0; i < kFrames; ++i) {
      const int x = std::int16_t(input[2 * i] | input[2 * i + 1] << 8);
      const int got = bytesPerSample == 2
                          ? std::int16_t(r.samples[2 * i] | r.samples[2 * i + 1] << 8)
                          : std::int8_t(r.samples[i]);
      ASSERT_EQ(got, Restored(x, precision)) << precision << " at " << i;
    }
  }
}

TEST(KuvFileTest, SixBitsOrFewerAreSmoothedWithoutWrapAround) {
  // Loud 8-bit stereo: left steps between 100 and 124, right stays at -128.
  Bytes data;
  for (int i = 0; i < 2000; ++i) {
    data.push_back(std::uint8_t((i / 3 % 2 ? 124 : 100) + 128));
    data.push_back(0);
  }
  test::TempDir dir;
  const std::string in = dir.Write("in.wav", test::SimpleWav(2, 8000, 8, data));
  ASSERT_EQ(test::Convert(in, dir.Path("o.kuv"), 6).err, 0);
  const auto r = test::ReadStream(dir.Path("o.kuv"));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.info.sd.sampleSize, 6);
  // The expected block: kept to 6 bits, then each frame averaged with the
  // running average of those before it, frame 0 as it is.
  int left = 100, right = -128;
  for (int k = 0; k < 800; ++k) {  // the first block (800 frames at 8000 Hz)
    const int l = ((k / 3 % 2 ? 124 : 100) >> 2) << 2;
    if (k > 0) left = (left + l) >> 1, right = (right + -128) >> 1;
    ASSERT_EQ(std::int8_t(r.samples[2 * k]), k ? left : l) << k;
    ASSERT_EQ(std::int8_t(r.samples[2 * k + 1]), right) << k;
  }
}

// What the reader gives back for 8-bit frames kept at 6 bits or fewer: each
// block's samples at the kept bits, then, for mono only, each sample j - 1
// replaced by the running average up to sample j, the last one unchanged.
Bytes ExpectedLowPrecision(const Bytes& frames, int channels, int precision, int blockFrames) {
  const int loss = 8 - precision;
  Bytes out;
  for (std::size_t first = 0; first < frames.size(); first += blockFrames * channels) {
    const std::size_t end = std::min(frames.size(), first + blockFrames * channels);
    std::vector<int> block;
    for (std::size_t i = first; i < end; ++i) {
      block.push_back(std::int8_t(std::uint8_t((std::int8_t(frames[i] - 128) >> loss) << loss)));
    }
    if (channels == 1) {
      int v = block[0];
      for (std::size_t j = 1; j < block.size(); ++j) {
        v = (v + block[j]) >> 1;
        block[j - 1] = v;
      }
    }
    for (int x : block) out.push_back(std::uint8_t(x));
  }
  return out;
}

TEST(KuvFileTest, MonoIsSmoothedOntoThePreviousSampleAndThreeChannelsAreNot) {
  for (int channels : {1, 3}) {
    for (int precision : {6, 4, 2}) {
      SCOPED_TRACE(testing::Message() << channels << " channels at " << precision << " bits");
      Bytes data;  // unsigned 8-bit, steps large enough to survive 2 bits
      for (int i = 0; i < 2000 * channels; ++i) data.push_back(std::uint8_t(i * 37 % 251));
      test::TempDir dir;
      const std::string in = dir.Write("in.wav", test::SimpleWav(channels, 8000, 8, data));
      ASSERT_EQ(test::Convert(in, dir.Path("o.kuv"), std::int16_t(precision)).err, 0);
      const auto r = test::ReadStream(dir.Path("o.kuv"));
      ASSERT_EQ(r.headerErr, 0);
      ASSERT_EQ(r.blockErr, 0);
      EXPECT_EQ(r.info.sd.sampleSize, precision);
      EXPECT_TRUE(r.samples == ExpectedLowPrecision(data, channels, precision, 800));
    }
  }
}

TEST(KuvFileTest, TwoStreamsDecodeAtOnce) {
  // The conversion and the playback may both read KUV files: each decode
  // keeps its own state, so neither waits for or disturbs the other.
  test::TempDir dir;
  ASSERT_EQ(test::Convert(MakeInput(dir), dir.Path("a.kuv")).err, 0);
  const auto alone = test::ReadStream(dir.Path("a.kuv"));
  test::ReadResult first, second;
  std::thread a([&] { first = test::ReadStream(dir.Path("a.kuv")); });
  std::thread b([&] { second = test::ReadStream(dir.Path("a.kuv")); });
  a.join();
  b.join();
  EXPECT_TRUE(first.samples == alone.samples);
  EXPECT_TRUE(second.samples == alone.samples);
}

}  // namespace
}  // namespace vz
