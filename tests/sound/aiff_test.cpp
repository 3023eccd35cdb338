/*
 * Builds AIFF files byte by byte with the test helpers, writes each one into a fresh temporary
 * directory, reads it through test::ReadStream, and compares the header info and the delivered
 * samples. SSND holds its 16-bit samples big-endian, but the reader delivers them little-endian.
 * So each file is built with BE16 and checked against LE16 data of the same values. The cases
 * cover chunk order and padding, the mapping of bit depth to internal sample size, data that ends
 * early, AIFC refusal, and text chunks that become tags.
 */
#include "sound/aiff.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/dispatch.h"
#include "support/read_stream.h"
#include "support/sound_files.h"

namespace vz {
namespace {

using test::Bytes;
using test::Cat;
using test::CommChunk;
using test::IffChunk;
using test::IffForm;
using test::SsndChunk;

// Big-endian 16-bit stereo frames i, -i.
Bytes BigEndianStereo(int frames) {
  // Each frame is left i, right -i, so frame 3 is the bytes 00 03 FF FD.
  Bytes data;
  for (int i = 0; i < frames; ++i) data = Cat({data, test::BE16(i), test::BE16(-i)});
  return data;
}

// Holds the same frames as BigEndianStereo in the byte order the reader is expected to deliver, so
// frame 3 becomes 03 00 FD FF.
Bytes NativeStereo(int frames) {
  Bytes data;
  for (int i = 0; i < frames; ++i) data = Cat({data, test::LE16(i), test::LE16(-i)});
  return data;
}

TEST(AiffReadTest, MinimalFileDeliversNativeSamples) {
  test::TempDir dir;
  const Bytes file =
      IffForm("AIFF", Cat({CommChunk(2, 100, 16, 44100), SsndChunk(0, BigEndianStereo(100))}));
  const auto r = test::ReadStream(dir.Write("a.aiff", file));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.info.FramesInSound, 100);
  EXPECT_EQ(r.info.FramesPerSecond, 44100.0);
  EXPECT_EQ(r.samples, NativeStereo(100));
}

// Each layout must give a clean header, a clean end to block reading, and the same 300 frames. The
// reader therefore has to skip unknown chunks, honour or tolerate padding, apply the SSND offset,
// and ignore an SSND that comes before COMM.
TEST(AiffReadTest, ChunkLayoutsThatReadTheSameSamples) {
  const Bytes comm = CommChunk(2, 300, 16, 44100);
  const Bytes data = BigEndianStereo(300);
  // The 9-byte body has an odd length, so the default IffChunk call gives the padded form. The
  // second case passes false to leave the pad out.
  const Bytes marker = IffChunk("MARK", Bytes(9, 1));
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"chunks before COMM and between COMM and SSND, odd and padded",
       IffForm("AIFF", Cat({IffChunk("COMT", Bytes(7, 2)), comm, marker, SsndChunk(0, data)}))},
      {"odd chunk whose writer left the pad out",
       IffForm("AIFF", Cat({IffChunk("COMT", Bytes(7, 2), false), comm, SsndChunk(0, data)}))},
      {"offset bytes before the first frame", IffForm("AIFF", Cat({comm, SsndChunk(6, data)}))},
      {"chunks after the sound data",
       IffForm("AIFF", Cat({comm, SsndChunk(0, data), IffChunk("ANNO", Bytes(400, 'a'))}))},
      {"an SSND before COMM does not count",
       IffForm("AIFF", Cat({SsndChunk(0, Bytes(40, 9)), comm, SsndChunk(0, data)}))},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("a.aiff", c.file));
    ASSERT_EQ(r.headerErr, 0) << c.name;
    // A zero blockErr shows the reader stops cleanly at the end of the sound data, even when other
    // chunks follow it.
    EXPECT_EQ(r.blockErr, 0) << c.name;
    EXPECT_EQ(r.samples, NativeStereo(300)) << c.name;
  }
}

// Bit depths 1 to 8 are held as 8-bit samples and 9 to 16 as 16-bit. The stored width follows
// sampleSize, not the declared bit count.
TEST(AiffReadTest, SampleSizesMapToTheInternalForm) {
  const struct {
    int bits;
    int sampleSize;
  } cases[] = {{1, 8},  {2, 8},   {3, 8},   {4, 8},   {5, 8},   {6, 8},   {7, 8},   {8, 8},
               {9, 16}, {10, 16}, {11, 16}, {12, 16}, {13, 16}, {14, 16}, {15, 16}, {16, 16}};
  for (const auto& c : cases) {
    test::TempDir dir;
    const int bytesPerSample = c.sampleSize / 8;
    Bytes data(200 * bytesPerSample);
    // Multiplying the index by 13 and keeping the low byte gives varied values, so a misplaced or
    // unswapped byte changes the result.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13);
    const Bytes file =
        IffForm("AIFF", Cat({CommChunk(1, 200, std::int16_t(c.bits), 8000), SsndChunk(0, data)}));
    const auto r = test::ReadStream(dir.Write("a.aiff", file));
    ASSERT_EQ(r.headerErr, 0) << c.bits;
    EXPECT_EQ(r.info.sd.sampleSize, c.sampleSize) << c.bits;
    Bytes expected = data;
    // 16-bit samples come back byte-swapped in pairs, while 8-bit samples come back as stored.
    if (bytesPerSample == 2) {
      for (std::size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    }
    EXPECT_EQ(r.samples, expected) << c.bits;
  }
}

TEST(AiffReadTest, DataEndingEarlyGivesEndOfFileWithTheFramesPresent) {
  test::TempDir dir;
  const Bytes file =
      IffForm("AIFF", Cat({CommChunk(2, 5000, 16, 44100), SsndChunk(0, BigEndianStereo(4900))}));
  const auto r = test::ReadStream(dir.Write("a.aiff", file));
  ASSERT_EQ(r.headerErr, 0);
  // The shortfall surfaces during block reading rather than at the header. FramesInSound is cut
  // down from the declared 5000 to the 4900 frames actually delivered.
  EXPECT_EQ(r.blockErr, kEndOfFile);
  EXPECT_EQ(r.info.FramesDone, 4900);
  EXPECT_EQ(r.info.FramesInSound, 4900);
  EXPECT_EQ(r.samples, NativeStereo(4900));
}

TEST(AiffReadTest, AifcIsRefusedWithItsOwnCode) {
  test::TempDir dir;
  const Bytes file =
      IffForm("AIFC", Cat({IffChunk("FVER", test::BE32(0xA2805140)), CommChunk(2, 100, 16, 44100),
                           SsndChunk(0, BigEndianStereo(100))}));
  // ReadHeader is called directly so that its return code and FramesRemaining can be checked. A
  // remaining count of 0 means no frames are offered for reading.
  SoundInfo s;
  s.FilePath = dir.Write("a.aifc", file);
  EXPECT_EQ(ReadHeader(&s), kAIFCRefused);
  EXPECT_EQ(s.FramesRemaining, 0);
}

// NAME, AUTH, "(c) " and ANNO become the tags INAM, IART, ICOP and ICMT, in file order, whether
// they sit before COMM, between COMM and SSND, or after SSND.
TEST(AiffTagsTest, TextChunksAnywhereBecomeTagsAndLengthsAreBounded) {
  const Bytes comm = CommChunk(2, 100, 16, 44100);
  const Bytes ssnd = SsndChunk(0, BigEndianStereo(100));
  const struct {
    const char* name;
    Bytes chunks;
    std::vector<SoundTag> tags;
  } cases[] = {
      {"each text chunk, odd ones padded, before and after the sound",
       Cat({IffChunk("NAME", test::Text("Song")), comm, IffChunk("AUTH", test::Text("Band")),
            ssnd, IffChunk("(c) ", test::Text("2024 me")), IffChunk("ANNO", test::Text("Take 1"))}),
       {{"INAM", "Song"}, {"IART", "Band"}, {"ICOP", "2024 me"}, {"ICMT", "Take 1"}}},
      {"several annotations, one stopped at a NUL, an empty one passed over",
       Cat({comm, ssnd, IffChunk("ANNO", Cat({test::Text("one"), Bytes{0, 'x'}})),
            IffChunk("ANNO", {}), IffChunk("ANNO", test::Text("two"))}),
       {{"ICMT", "one"}, {"ICMT", "two"}}},
      {"a text chunk whose length runs past the end of the file",
       Cat({comm, ssnd, test::Text("NAME"), test::BE32(0x7FFFFFF0), test::Text("Song")}), {}},
  };
  // In the second case, a NUL ends the first annotation at "one" and an empty ANNO adds no tag. In
  // the third case, the NAME header is written by hand with a length near 2^31, which yields no
  // tag. The header and all 100 frames still read in every case.
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("a.aiff", IffForm("AIFF", c.chunks)));
    ASSERT_EQ(r.headerErr, 0) << c.name;
    EXPECT_EQ(r.info.Tags, c.tags) << c.name;
    EXPECT_EQ(r.samples, NativeStereo(100)) << c.name;
  }
}

}  // namespace
}  // namespace vz
