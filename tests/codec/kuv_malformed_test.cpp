// Damaged and hostile KUV files: each gives its code or counts a damaged
// block, never a write outside the block or a read loop that does not end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sound/byte_order.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;

// 1000 mono frames at 8000 Hz: a block of 800 at byte 54, then a short
// block of 200 introduced by its frame-count record.
struct SmallKuv {
  // The whole file as written, which each case then damages in place.
  Bytes bytes;
  // Byte offset of the second block, which opens with its frame-count record.
  std::size_t secondBlock;
};

// The first record sits at byte 54, with a 4-byte head whose last two bytes give its payload
// length big-endian. So the second block starts at 54 + 4 + that length, and the check confirms a
// 0xFF record stands there.
SmallKuv MakeSmallKuv() {
  test::TempDir dir;
  const std::string in = dir.Write("in.wav", test::SimpleWav(1, 8000, 16, test::Tones16(1000, 1)));
  EXPECT_EQ(test::ConvertPlain(in, dir.Path("s.kuv")).err, 0);
  SmallKuv kuv{test::ReadFileBytes(dir.Path("s.kuv")), 0};
  kuv.secondBlock = 54 + 4 + LoadBE16(&kuv.bytes[56]);
  EXPECT_EQ(kuv.bytes[kuv.secondBlock], 0xFF);
  return kuv;
}

// A zero code means that step must succeed; `damage` edits a fresh copy of the small file.
struct Malformed {
  const char* name;
  std::function<void(SmallKuv&)> damage;
  OSErr headerCode;
  OSErr blockCode;
};

// Header fields are damaged to fail ReadHeader, record fields to fail block reading. Either way
// the stream must end with no frames left to read.
TEST(KuvMalformedTest, EachGivesItsCode) {
  const Malformed cases[] = {
      {"precision 0", [](SmallKuv& k) { StoreBE16(&k.bytes[26], 0); }, kDataCorrupted, 0},
      {"precision 17", [](SmallKuv& k) { StoreBE16(&k.bytes[26], 17); }, kDataCorrupted, 0},
      {"no channels", [](SmallKuv& k) { StoreBE16(&k.bytes[20], 0); }, kDataCorrupted, 0},
      {"more channels than a tag can name", [](SmallKuv& k) { StoreBE16(&k.bytes[20], 200); },
       kDataCorrupted, 0},
      {"negative frame count", [](SmallKuv& k) { StoreBE32(&k.bytes[22], 0xFFFFFF00); },
       kDataCorrupted, 0},
      {"rate too low for a block",
       [](SmallKuv& k) { std::copy_n("\x40\x02\xA0\0\0\0\0\0\0\0", 10, &k.bytes[28]); },
       kDataCorrupted, 0},
      {"rate not a number",
       [](SmallKuv& k) { std::copy_n("\x7F\xFF\xC0\0\0\0\0\0\0\0", 10, &k.bytes[28]); },
       kDataCorrupted, 0},
      {"frame count of 0", [](SmallKuv& k) { StoreBE32(&k.bytes[k.secondBlock + 4], 0); }, 0,
       kDataCorrupted},
      {"frame count beyond the block buffer",
       [](SmallKuv& k) { StoreBE32(&k.bytes[k.secondBlock + 4], 100000); }, 0, kDataCorrupted},
      {"negative frame count record",
       [](SmallKuv& k) { StoreBE32(&k.bytes[k.secondBlock + 4], 0xFFFFFFF0); }, 0, kDataCorrupted},
      {"frame-count record of 2 bytes", [](SmallKuv& k) { k.bytes[k.secondBlock + 3] = 2; }, 0,
       kDataCorrupted},
      {"channel tag beyond the channels", [](SmallKuv& k) { k.bytes[54] = 5; }, 0, kDataCorrupted},
      {"negative channel tag", [](SmallKuv& k) { k.bytes[54] = 0xFB; }, 0, kDataCorrupted},
      {"control record too short for a frame count",
       [](SmallKuv& k) {
         // Turns the first record into a control record and shrinks its payload to 2 bytes, too
         // short for the 4-byte frame count.
         k.bytes[55] = 3;
         StoreBE16(&k.bytes[56], 2);
       },
       0, kDataCorrupted},
      {"control record with a frame count beyond the buffer",
       [](SmallKuv& k) {
         // The payload length stays as written; only the little-endian frame count at byte 58
         // becomes 5000, beyond the 800-frame block buffer.
         k.bytes[55] = 3;
         StoreLE32(&k.bytes[58], 5000);
       },
       0, kDataCorrupted},
      {"payload running past the end of the file",
       [](SmallKuv& k) { StoreBE16(&k.bytes[k.secondBlock + 8 + 2], 0xFFFF); }, 0, kEndOfFile},
  };
  // A new file per case, so no case sees another's damage.
  for (const Malformed& c : cases) {
    SmallKuv kuv = MakeSmallKuv();
    c.damage(kuv);
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("bad.kuv", kuv.bytes));
    EXPECT_EQ(r.headerErr, c.headerCode) << c.name;
    EXPECT_EQ(r.blockErr, c.blockCode) << c.name;
    EXPECT_EQ(r.info.FramesRemaining, 0) << c.name;
  }
}

// g = 2, t = 2, then a jump far beyond 17 bits.
Bytes UndecodableRecord(std::uint8_t channel) {
  // The length field (2) matches the two payload bytes that follow, so the record is well formed
  // and only its decoding fails.
  return {channel, 0x12, 0x00, 0x02, 0x80, 0xF8};
}

// Mono has a single record per block, so bytes 54 up to the second block are the whole first
// block, and the record replaces it.
TEST(KuvMalformedTest, UndecodableChannelIsMutedAndCounted) {
  SmallKuv kuv = MakeSmallKuv();
  const Bytes record = UndecodableRecord(0);  // channel 0 of the first block
  const std::size_t oldEnd = kuv.secondBlock;
  kuv.bytes.erase(kuv.bytes.begin() + 54, kuv.bytes.begin() + std::ptrdiff_t(oldEnd));
  kuv.bytes.insert(kuv.bytes.begin() + 54, record.begin(), record.end());
  // The block table moved with the second block.
  StoreBE32(&kuv.bytes[46], LoadBE32(&kuv.bytes[46]) - std::uint32_t(oldEnd - 54 - record.size()));
  test::TempDir dir;
  const auto r = test::ReadStream(dir.Write("bad.kuv", kuv.bytes));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.blockErr, 0);
  EXPECT_EQ(r.info.DamagedBlocks, 1);
  ASSERT_GE(r.samples.size(), 1600u);
  // Byte 1599 is the last of the first block's 800 two-byte frames; muting leaves it 0.
  EXPECT_EQ(r.samples[1599], 0);
}

TEST(KuvMalformedTest, UndecodableChannelDecodedBesideAnotherIsMutedAndCountedAlike) {
  test::TempDir dir;
  const std::string in = dir.Write("in.wav", test::SimpleWav(2, 8000, 16, test::Tones16(1000, 2)));
  ASSERT_EQ(test::ConvertPlain(in, dir.Path("s.kuv")).err, 0);
  Bytes kuv = test::ReadFileBytes(dir.Path("s.kuv"));
  // Channel 1 of the first block. Read on two threads, the blocks are read
  // ahead and decoded on both.
  const std::size_t channel1 = 54 + 4 + LoadBE16(&kuv[56]);
  const std::size_t oldEnd = channel1 + 4 + LoadBE16(&kuv[channel1 + 2]);
  const Bytes record = UndecodableRecord(1);
  kuv.erase(kuv.begin() + std::ptrdiff_t(channel1), kuv.begin() + std::ptrdiff_t(oldEnd));
  kuv.insert(kuv.begin() + std::ptrdiff_t(channel1), record.begin(), record.end());
  StoreBE32(&kuv[46], LoadBE32(&kuv[46]) - std::uint32_t(oldEnd - channel1 - record.size()));
  const std::string bad = dir.Write("bad.kuv", kuv);

  const auto alone = test::ReadStream(bad);
  // The same damaged file read on two threads, so decoding happens during read-ahead.
  const auto beside = test::ReadStream(bad, {}, 2);
  EXPECT_TRUE(beside.info.CoderHelper != nullptr);  // the stream had its second thread
  for (const auto* r : {&alone, &beside}) {
    ASSERT_EQ(r->headerErr, 0);
    EXPECT_EQ(r->blockErr, 0);
    EXPECT_EQ(r->info.DamagedBlocks, 1);
    // 1000 stereo frames of 2-byte samples make 4000 bytes, so the damaged channel still fills its
    // frames.
    ASSERT_EQ(r->samples.size(), 4000u);
  }
  EXPECT_TRUE(beside.samples == alone.samples);
  // Frame 799, channel 1 (host-order samples): muted once the stream went
  // wrong.
  std::int16_t last;
  // Four bytes per stereo frame; channel 1's sample is the second pair.
  std::memcpy(&last, &alone.samples[799 * 4 + 2], 2);
  EXPECT_EQ(last, 0);
}

}  // namespace
}  // namespace vz
