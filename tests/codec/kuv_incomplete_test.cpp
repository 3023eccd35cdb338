// KUV files that are not finished: caught while the writer is still at
// work, or cut short before their block table. Each is read as far as its
// whole blocks go and marked incomplete; a finished file is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/kuv_container.h"
#include "engine/conversion.h"
#include "sound/byte_order.h"
#include "sound/dispatch.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;

// Nine blocks of stereo noise at 44100 Hz (4412 frames each) and a short
// one: a block is some 17.6 KB of KUV, so the writer's 64 KiB stream buffer
// reaches the disk part way through a block.
constexpr int kBlockFrames = 4412;
constexpr int kFrames = 9 * kBlockFrames + 1000;
constexpr int kFrameBytes = 4;

// The file on disk after each block was written, as another program sees
// it then.
class Snapshots : public ConversionObserver {
 public:
  void BlockWritten(const SoundInfo&, const SoundInfo& out) override {
    taken.push_back(test::ReadFileBytes(out.FilePath));
  }
  std::vector<Bytes> taken;
};

// Where each block of a finished file ends, from its table.
std::vector<std::int32_t> BlockEnds(const std::string& path) {
  SoundInfo s;
  s.FilePath = path;
  EXPECT_EQ(ReadHeader(&s), 0);
  std::vector<std::int32_t> ends;
  EXPECT_EQ(ReadKUVBlockTable(&s, kFrames / kBlockFrames + 2, &ends), 0);
  ends.erase(ends.begin());
  return ends;
}

// Reads `bytes` and checks it holds exactly the whole blocks below its end.
void ExpectReadAsIncomplete(const test::TempDir& dir, const Bytes& bytes,
                            const std::vector<std::int32_t>& ends, const Bytes& samples,
                            std::int32_t announced) {
  const int whole = static_cast<int>(
      std::count_if(ends.begin(), ends.end(), [&](std::int32_t e) { return std::size_t(e) <= bytes.size(); }));
  const int frames = std::min(whole * kBlockFrames, kFrames);
  const auto r = test::ReadStream(dir.Write("part.kuv", bytes));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_TRUE(r.info.Incomplete);
  EXPECT_EQ(r.info.AnnouncedFrames, announced);
  EXPECT_EQ(r.info.FramesInSound, frames);
  EXPECT_EQ(r.blockErr, 0);
  EXPECT_EQ(r.blocks, whole);
  EXPECT_EQ(r.info.DamagedBlocks, 0);
  EXPECT_TRUE(std::equal(r.samples.begin(), r.samples.end(), samples.begin(),
                         samples.begin() + std::ptrdiff_t(frames) * kFrameBytes));
  EXPECT_EQ(r.samples.size(), std::size_t(frames) * kFrameBytes);
}

TEST(KuvIncompleteTest, AFileBeingWrittenReadsItsWholeBlocksThenSaysSo) {
  test::TempDir dir;
  const Bytes samples = test::Noise16(kFrames, 2);
  ConversionRequest request;
  request.input = dir.Write("in.wav", test::SimpleWav(2, 44100, 16, samples));
  request.output = dir.Path("out.kuv").string();
  Snapshots snapshots;
  ASSERT_EQ(ConvertFile(request, &snapshots).err, 0);
  const auto ends = BlockEnds(request.output);
  int shown = 0;
  for (const Bytes& taken : snapshots.taken) {
    if (taken.size() <= kKuvHeaderBytes) continue;  // nothing on disk yet
    SCOPED_TRACE(testing::Message() << taken.size() << " bytes on disk");
    EXPECT_EQ(LoadBE32(&taken[22]), 0u);  // no frame counted until the end
    ExpectReadAsIncomplete(dir, taken, ends, samples, 0);
    ++shown;
  }
  EXPECT_GE(shown, 2);
}

TEST(KuvIncompleteTest, AFileCutShortBeforeItsTableReadsItsWholeBlocksThenSaysSo) {
  test::TempDir dir;
  const Bytes samples = test::Noise16(kFrames, 2);
  const std::string in = dir.Write("in.wav", test::SimpleWav(2, 44100, 16, samples));
  ASSERT_EQ(test::Convert(in, dir.Path("out.kuv")).err, 0);
  const Bytes finished = test::ReadFileBytes(dir.Path("out.kuv"));
  const auto ends = BlockEnds(dir.Path("out.kuv"));
  const std::int32_t table = ends.back();
  // In the first block, at a block's end, in a record's head, and with only
  // the table missing.
  for (const std::int32_t size : {100, ends[1], ends[4] + 2, table}) {
    SCOPED_TRACE(testing::Message() << "cut at " << size);
    ExpectReadAsIncomplete(dir, Bytes(finished.begin(), finished.begin() + size), ends, samples,
                           kFrames);
  }
  // Blocks that run into a table the header places elsewhere were not cut:
  // the file is read as any other, and its last block counts as damaged.
  Bytes misplaced = finished;
  StoreBE32(&misplaced[46], std::uint32_t(finished.size() + 100));
  const auto elsewhere = test::ReadStream(dir.Write("misplaced.kuv", misplaced));
  EXPECT_FALSE(elsewhere.info.Incomplete);
  EXPECT_EQ(elsewhere.samples, samples);
  EXPECT_EQ(elsewhere.info.DamagedBlocks, 1);
  // Finished, it is complete; and so is a file of no block.
  const auto whole = test::ReadStream(dir.Path("out.kuv"));
  EXPECT_FALSE(whole.info.Incomplete);
  EXPECT_EQ(whole.blockErr, 0);
  EXPECT_EQ(whole.samples, samples);
  const Bytes empty = test::RiffWave(
      test::Cat({test::FmtChunk(1, 2, 44100, 16), test::RiffChunk("LIST", Bytes(80, 'x')),
                 test::RiffChunk("data", {})}));
  ASSERT_EQ(test::Convert(dir.Write("empty.wav", empty), dir.Path("empty.kuv")).err, 0);
  const auto none = test::ReadStream(dir.Path("empty.kuv"));
  EXPECT_EQ(none.headerErr, 0);
  EXPECT_FALSE(none.info.Incomplete);
  EXPECT_EQ(none.blocks, 0);
}

}  // namespace
}  // namespace vz
