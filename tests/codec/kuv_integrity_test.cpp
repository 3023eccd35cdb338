// Integrity records: every stored bit of a block is checked, damage is
// counted and never delivered as clean sound, and files without the
// records (or with another writer's control records) read as before.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/block_checksum.h"
#include "sound/byte_order.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;

struct Shape {
  const char* name;
  std::int16_t channels, bits;
  std::int32_t rate, frames;
  std::int16_t precision;
};

// Small enough to flip every bit: two blocks each, the second short.
constexpr Shape kShapes[] = {
    {"mono 16-bit", 1, 16, 8000, 1000, 16},
    {"stereo 8-bit", 2, 8, 8000, 900, 8},
    {"stereo 16 kept at 6 bits", 2, 16, 8000, 900, 6},
};

Bytes Samples(const Shape& s) {
  Bytes wide = test::Tones16(s.frames, s.channels);
  if (s.bits == 16) return wide;
  Bytes narrow;
  for (std::size_t i = 1; i < wide.size(); i += 2) narrow.push_back(wide[i] ^ 0x80);
  return narrow;
}

Bytes MakeKuv(const Shape& s, bool checksums) {
  test::TempDir dir;
  const std::string in =
      dir.Write("in.wav", test::SimpleWav(s.channels, s.rate, s.bits, Samples(s)));
  const auto result = test::Convert(in, dir.Path("s.kuv"), s.precision, {}, false, checksums);
  EXPECT_EQ(result.err, 0);
  return test::ReadFileBytes(dir.Path("s.kuv"));
}

test::ReadResult Read(const Bytes& kuv) {
  test::TempDir dir;
  return test::ReadStream(dir.Write("s.kuv", kuv));
}

std::size_t BlockDataEnd(const Bytes& kuv) {
  return LoadBE32(&kuv[46]);
}

TEST(KuvIntegrityTest, ChecksummedFilesReadAsThePlainOnesAndEveryBlockIsChecked) {
  for (const Shape& s : kShapes) {
    const auto plain = Read(MakeKuv(s, false));
    const auto checked = Read(MakeKuv(s, true));
    ASSERT_EQ(checked.blockErr, 0) << s.name;
    EXPECT_EQ(checked.samples, plain.samples) << s.name;
    EXPECT_EQ(checked.info.CheckedBlocks, checked.blocks) << s.name;
    EXPECT_EQ(checked.info.DamagedBlocks, 0) << s.name;
    EXPECT_EQ(plain.info.CheckedBlocks, 0) << s.name;
    EXPECT_EQ(plain.info.DamagedBlocks, 0) << s.name;
  }
}

TEST(KuvIntegrityTest, TheRecordOpensEveryBlockAfterAnyFrameCount) {
  const Bytes kuv = MakeKuv(kShapes[0], true);
  // 00 00 00 10, the frame count (800 = 0x320) little-endian, the mark.
  const std::uint8_t first[] = {0, 0, 0, 16, 0x20, 0x03, 0, 0, 'X', 'X', 'H', '3'};
  ASSERT_EQ(std::memcmp(&kuv[54], first, sizeof first), 0);
  const std::size_t second = 54 + kIntegrityRecordBytes + 4 + LoadBE16(&kuv[54 + 22]);
  const std::uint8_t frameCount[] = {0xFF, 0, 0, 4, 0, 0, 0, 200};
  ASSERT_EQ(std::memcmp(&kuv[second], frameCount, sizeof frameCount), 0);
  const std::uint8_t control[] = {0, 0, 0, 16, 200, 0, 0, 0, 'X', 'X', 'H', '3'};
  EXPECT_EQ(std::memcmp(&kuv[second + 8], control, sizeof control), 0);
}

TEST(KuvIntegrityTest, EverySingleBitFlipInTheBlocksIsFound) {
  for (const Shape& s : kShapes) {
    const Bytes kuv = MakeKuv(s, true);
    int missed = 0;
    for (std::size_t byte = 54; byte < BlockDataEnd(kuv); ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes bad = kuv;
        bad[byte] ^= std::uint8_t(1 << bit);
        const auto r = Read(bad);
        if (r.blockErr == 0 && r.info.DamagedBlocks == 0) {
          ADD_FAILURE() << s.name << ": flip of bit " << bit << " of byte " << byte << " unseen";
          if (++missed == 5) return;
        }
      }
    }
  }
}

TEST(KuvIntegrityTest, AChannelWithoutARecordIsSilentAndTheBlockDamaged) {
  for (bool checksums : {false, true}) {
    const Shape& s = kShapes[1];  // stereo 8-bit: silence is 0 in the internal form
    Bytes kuv = MakeKuv(s, checksums);
    // Drop channel 0's record from the first block.
    const std::size_t at = 54 + (checksums ? kIntegrityRecordBytes : 0);
    ASSERT_EQ(kuv[at], 0);
    const std::size_t length = 4 + LoadBE16(&kuv[at + 2]);
    kuv.erase(kuv.begin() + std::ptrdiff_t(at), kuv.begin() + std::ptrdiff_t(at + length));
    StoreBE32(&kuv[46], std::uint32_t(BlockDataEnd(kuv) - length));  // the table moved too
    const auto r = Read(kuv);
    ASSERT_EQ(r.blockErr, 0) << checksums;
    EXPECT_EQ(r.info.DamagedBlocks, 1) << checksums;
    ASSERT_GE(r.samples.size(), 1600u);
    for (int frame = 0; frame < 800; ++frame) ASSERT_EQ(r.samples[2 * frame], 0) << frame;
  }
}

// A frame count that grows between a block's records: the channel whose
// record came first holds fewer frames than the block, and the rest of it
// is silent, not what an earlier block left in the buffer.
TEST(KuvIntegrityTest, AChannelRecordShorterThanItsBlockEndsInSilence) {
  const Shape& s = kShapes[1];  // stereo 8-bit: 800 frames, then 100
  const Bytes kuv = MakeKuv(s, false);
  const auto record = [&](std::size_t at) {
    return Bytes(kuv.begin() + std::ptrdiff_t(at),
                 kuv.begin() + std::ptrdiff_t(at + 4 + LoadBE16(&kuv[at + 2])));
  };
  const Bytes firstLeft = record(54);
  const Bytes firstRight = record(54 + firstLeft.size());
  const std::size_t second = 54 + firstLeft.size() + firstRight.size();
  ASSERT_EQ(kuv[second], 0xFF);
  const Bytes secondLeft = record(second + 8);
  // The second block: 100 frames of its left channel, then the count back
  // to 800 and the first block's right channel.
  Bytes bad(kuv.begin(), kuv.begin() + std::ptrdiff_t(second + 8));
  bad.insert(bad.end(), secondLeft.begin(), secondLeft.end());
  bad.insert(bad.end(), {0xFF, 0, 0, 4, 0, 0, 0x03, 0x20});
  bad.insert(bad.end(), firstRight.begin(), firstRight.end());
  const std::size_t tableAt = bad.size();
  bad.insert(bad.end(), kuv.begin() + std::ptrdiff_t(BlockDataEnd(kuv)), kuv.end());
  StoreBE32(&bad[46], std::uint32_t(tableAt));
  const auto r = Read(bad);
  ASSERT_GE(r.samples.size(), 2u * 1600u);
  EXPECT_GE(r.info.DamagedBlocks, 1);
  for (int frame = 100; frame < 800; ++frame) ASSERT_EQ(r.samples[1600 + 2 * frame], 0) << frame;
}

TEST(KuvIntegrityTest, AnotherWritersControlRecordsAreReadAsThePlainFormatSays) {
  const Shape& s = kShapes[0];
  Bytes kuv = MakeKuv(s, true);
  const auto intact = Read(kuv);
  // The same records with neither the mark nor a checksum: a control record
  // that only sets the frame count.
  for (std::size_t at = 54; at < BlockDataEnd(kuv);) {
    if (kuv[at] == 0xFF) {
      at += 8;
      continue;
    }
    ASSERT_EQ(LoadBE16(&kuv[at + 2]), kIntegrityPayloadBytes);
    std::fill(&kuv[at + 8], &kuv[at + 20], 0);
    at += kIntegrityRecordBytes;
    at += 4 + LoadBE16(&kuv[at + 2]);  // the channel record
  }
  const auto r = Read(kuv);
  ASSERT_EQ(r.blockErr, 0);
  EXPECT_EQ(r.info.DamagedBlocks, 0);
  EXPECT_EQ(r.info.CheckedBlocks, 0);
  EXPECT_EQ(r.samples, intact.samples);
}

}  // namespace
}  // namespace vz
