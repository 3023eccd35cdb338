// Read on two threads, a KUV stream's blocks are read ahead in rounds and
// decoded on both. Every block must reach the caller exactly as it does
// when read alone: its samples, its code, the stream's counts and file
// position after it, and the coder trace, also where a round ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "sound/dispatch.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/sound_files.h"

namespace vz {
namespace {

using test::Bytes;

// Unsigned 8-bit samples: the high bytes of the 16-bit tones.
Bytes Tones8(int frames) {
  const Bytes wide = test::Tones16(frames, 1);
  Bytes narrow(static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < narrow.size(); ++i) narrow[i] = std::uint8_t(wide[2 * i + 1] ^ 0x80);
  return narrow;
}

struct Traced {
  test::ReadResult read;
  std::vector<std::tuple<int, int, int>> trace;
};

Traced ReadTraced(const std::string& path, int threads) {
  Traced t;
  t.read = test::ReadStream(
      path, [&](int channel, int g, int tt) { t.trace.emplace_back(channel, g, tt); }, threads);
  return t;
}

TEST(KuvReadAheadTest, EveryBlockReadAheadIsDeliveredAsItIsReadAlone) {
  test::TempDir dir;
  // 200000 frames of stereo at 44100 Hz: 46 blocks, three rounds; 8-bit mono
  // at 11025 Hz: 1104-frame blocks, 109 of them; 6 channels at 48000 Hz.
  const std::string stereo =
      dir.Write("stereo.wav", test::SimpleWav(2, 44100, 16, test::Tones16(200000, 2)));
  const std::string mono8 = dir.Write("mono8.wav", test::SimpleWav(1, 11025, 8, Tones8(120000)));
  const std::string six =
      dir.Write("six.wav", test::SimpleWav(6, 48000, 16, test::Tones16(100000, 6)));
  ASSERT_EQ(test::Convert(stereo, dir.Path("stereo.kuv")).err, 0);
  ASSERT_EQ(test::ConvertPlain(stereo, dir.Path("plain.kuv")).err, 0);
  ASSERT_EQ(test::Convert(mono8, dir.Path("mono8.kuv"), 6).err, 0);
  ASSERT_EQ(test::Convert(six, dir.Path("six.kuv")).err, 0);

  const Bytes whole = test::ReadFileBytes(dir.Path("stereo.kuv"));
  Bytes damaged = whole;
  damaged[damaged.size() * 6 / 10] ^= 0x5a;  // one byte of the 28th block's code
  Bytes markless = whole;
  markless[whole.size() / 3] ^= 0x01;
  Bytes cut = damaged;
  cut.resize(cut.size() * 9 / 10);  // in the third round
  // The last block's frame-count record (1460 frames) with a parameter no
  // writer gives it: damage found while reading, not while decoding.
  Bytes oddCount = test::ReadFileBytes(dir.Path("plain.kuv"));
  const Bytes countRecord = {0xff, 0, 0, 4, 0, 0, 0x05, 0xb4};
  const auto at =
      std::search(oddCount.begin(), oddCount.end(), countRecord.begin(), countRecord.end());
  ASSERT_NE(at, oddCount.end());
  at[1] = 0x08;
  Bytes tableless = whole;
  tableless.resize(whole.size() - 20);

  const std::vector<std::string> inputs = {
      dir.Path("stereo.kuv"),
      dir.Path("plain.kuv"),
      dir.Path("mono8.kuv"),
      dir.Path("six.kuv"),
      dir.Write("damaged.kuv", damaged),
      dir.Write("markless.kuv", markless),
      dir.Write("cut.kuv", cut),
      dir.Write("odd_count.kuv", oddCount),
      dir.Write("tableless.kuv", tableless),
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const Traced alone = ReadTraced(input, 1);
    const Traced ahead = ReadTraced(input, 2);
    ASSERT_EQ(alone.read.headerErr, 0);
    EXPECT_EQ(ahead.read.headerErr, 0);
    EXPECT_EQ(ahead.read.blockErr, alone.read.blockErr);
    EXPECT_EQ(ahead.read.trail, alone.read.trail);
    EXPECT_TRUE(ahead.read.samples == alone.read.samples);
    EXPECT_EQ(ahead.trace, alone.trace);
    EXPECT_GT(alone.read.blocks, 16);  // more than one round
  }
}

// A stream whose header is read again (a file played over) starts from its
// first block: none of the blocks read ahead before is delivered again.
TEST(KuvReadAheadTest, ReadingTheHeaderAgainDropsTheBlocksReadAhead) {
  test::TempDir dir;
  const std::string wav =
      dir.Write("stereo.wav", test::SimpleWav(2, 44100, 16, test::Tones16(200000, 2)));
  const std::string kuv = dir.Path("stereo.kuv");
  ASSERT_EQ(test::Convert(wav, kuv).err, 0);
  const test::ReadResult alone = test::ReadStream(kuv);

  SoundInfo s;
  s.FilePath = kuv;
  s.Coder.threads = 2;
  ASSERT_EQ(ReadHeader(&s), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ReadBlock(&s), 0);  // inside the first round
  ASSERT_EQ(ReadHeader(&s), 0);
  Bytes samples;
  while (s.FramesRemaining != 0) {
    ASSERT_EQ(ReadBlock(&s), 0);
    const std::uint8_t* block = s.Buffer.get();
    samples.insert(samples.end(), block, block + std::size_t(s.FramesInBuffer) * s.BytesPerFrame);
  }
  EXPECT_TRUE(samples == alone.samples);
}

}  // namespace
}  // namespace vz
