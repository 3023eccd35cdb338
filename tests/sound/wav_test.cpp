#include "sound/wav.h"

#include <gtest/gtest.h>

#include "sound/byte_order.h"
#include "sound/dispatch.h"
#include "sound/failure_cause.h"
#include "sound/file_io.h"
#include "support/read_stream.h"
#include "support/sound_files.h"
#include "support/write_stream.h"

namespace vz {
namespace {

using test::Bytes;
using test::Cat;
using test::FmtChunk;
using test::RiffChunk;
using test::RiffWave;

// Frames 0, 1, 2, ... of 16-bit stereo, both channels alike.
Bytes Stereo16(int frames) {
  Bytes data;
  for (int i = 0; i < frames; ++i) data = Cat({data, test::LE16(i), test::LE16(i)});
  return data;
}

TEST(WavReadTest, PlainHeaderSetsTheBlockGeometry) {
  test::TempDir dir;
  const auto r = test::ReadStream(dir.Write("a.wav", test::SimpleWav(2, 44100, 16, Stereo16(100))));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.info.BytesPerFrame, 4);
  EXPECT_EQ(r.info.FramesPerBlock, 4412);
  EXPECT_EQ(r.info.BufferSize, 17648);
  EXPECT_EQ(r.info.FramesInSound, 100);
  EXPECT_EQ(r.info.sd.sampleRate, 44100u << 16);
  EXPECT_EQ(r.samples, Stereo16(100));
}

TEST(WavReadTest, ChunkLayoutsThatReadTheSameSamples) {
  const Bytes data = Stereo16(2500);
  const Bytes fmt18 =
      RiffChunk("fmt ", Cat({test::LE16(1), test::LE16(2), test::LE32(44100), test::LE32(176400),
                             test::LE16(4), test::LE16(16), test::LE16(0)}));
  const Bytes odd = RiffChunk("LIST", Bytes(5, 'x'));
  const Bytes oddUnpadded = RiffChunk("LIST", Bytes(5, 'x'), false);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"18-byte format chunk", RiffWave(Cat({fmt18, RiffChunk("data", data)}))},
      {"odd chunk with its pad byte",
       RiffWave(Cat({odd, FmtChunk(1, 2, 44100, 16), RiffChunk("data", data)}))},
      {"odd chunk whose writer left the pad out",
       RiffWave(Cat({oddUnpadded, FmtChunk(1, 2, 44100, 16), RiffChunk("data", data)}))},
      {"metadata after the sound data",
       RiffWave(Cat({FmtChunk(1, 2, 44100, 16), RiffChunk("data", data),
                     RiffChunk("LIST", Bytes(300, 'm')), RiffChunk("id3 ", Bytes(77, 'i'))}))},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("a.wav", c.file));
    ASSERT_EQ(r.headerErr, 0) << c.name;
    EXPECT_EQ(r.blockErr, 0) << c.name;
    EXPECT_EQ(r.info.FramesDone, 2500) << c.name;
    EXPECT_EQ(r.samples, data) << c.name;
  }
}

TEST(WavReadTest, OddDataLengthGivesWholeFrames) {
  test::TempDir dir;
  Bytes data = Stereo16(2500);
  data.push_back(0x55);  // 10001 bytes
  const auto r = test::ReadStream(dir.Write("a.wav", test::SimpleWav(2, 44100, 16, data)));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.info.FramesDone, 2500);
  EXPECT_EQ(r.samples, Stereo16(2500));
}

TEST(WavReadTest, FactChunkSetsTheFrameCount) {
  test::TempDir dir;
  const Bytes file = RiffWave(Cat({FmtChunk(1, 2, 44100, 16), RiffChunk("fact", test::LE32(30)),
                                   RiffChunk("data", Stereo16(40))}));
  SoundInfo s;
  s.FilePath = dir.Write("a.wav", file);
  ASSERT_EQ(ReadHeader(&s), 0);
  EXPECT_EQ(s.FramesInSound, 30);
}

TEST(WavReadTest, UnfinishedDataLengthRunsToTheEndOfTheFile) {
  for (std::uint32_t length : {0u, 0xFFFFFFFFu}) {
    test::TempDir dir;
    const Bytes file = RiffWave(
        Cat({FmtChunk(1, 2, 44100, 16), test::Text("data"), test::LE32(length), Stereo16(300)}));
    const auto r = test::ReadStream(dir.Write("a.wav", file));
    ASSERT_EQ(r.headerErr, 0) << length;
    EXPECT_EQ(r.info.FramesDone, 300) << length;
    EXPECT_EQ(r.samples, Stereo16(300)) << length;
  }
}

TEST(WavReadTest, DataEndingEarlyGivesEndOfFileWithTheFramesPresent) {
  test::TempDir dir;
  Bytes file = test::SimpleWav(2, 44100, 16, Stereo16(5000));
  file.resize(file.size() - 100 * 4);
  const auto r = test::ReadStream(dir.Write("a.wav", file));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.blockErr, kEndOfFile);
  EXPECT_EQ(r.info.FramesDone, 4900);
  EXPECT_EQ(r.info.FramesRemaining, 0);
  EXPECT_EQ(r.samples, Stereo16(4900));
}

TEST(WavReadTest, EightBitSamplesAreSignedInsideAndUnsignedOnDisk) {
  test::TempDir dir;
  Bytes data;
  for (int i = 0; i < 300; ++i) data.push_back(std::uint8_t(i * 7));
  const auto r = test::ReadStream(dir.Write("in.wav", test::SimpleWav(1, 8000, 8, data)));
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.samples[0], 0x80);  // 0 on disk is -128 inside
  EXPECT_EQ(test::WriteStream(dir.Path("out.wav"), kTypeWAV, r.info, r.samples), 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("out.wav")), test::SimpleWav(1, 8000, 8, data));
}

TEST(WavWriteTest, FinalHeaderCarriesTheTrueSizesAndWholeHertzRate) {
  test::TempDir dir;
  const std::string path = dir.Path("out.wav");
  ASSERT_EQ(test::WriteStream(path, kTypeWAV, test::StreamShape(2, 16, 96000), Stereo16(3)), 0);
  const Bytes out = test::ReadFileBytes(path);
  ASSERT_EQ(out.size(), 56u);
  EXPECT_EQ(LoadLE32(&out[4]), 48u);
  EXPECT_EQ(LoadLE32(&out[24]), 96000u);
  EXPECT_EQ(LoadLE32(&out[28]), 384000u);
  EXPECT_EQ(LoadLE32(&out[40]), 12u);

  SoundInfo s;
  s.FilePath = dir.Write("long.wav", test::SimpleWav(2, 96000, 16, Stereo16(100)));
  ASSERT_EQ(ReadHeader(&s), 0);
  EXPECT_EQ(s.FramesPerSecond, 96000.0);
  EXPECT_EQ(s.sd.sampleRate, (96000u % 65536) << 16);
}

TEST(WavWriteTest, NoFramesWritesNothing) {
  test::TempDir dir;
  SoundInfo so = test::StreamShape(2, 16, 44100);
  so.FileType = kTypeWAV;
  so.File = OpenFile(dir.Path("o.wav"), "wb");
  EXPECT_EQ(WriteBlock(&so), 0);
  so.File.reset();
  EXPECT_EQ(std::filesystem::file_size(dir.Path("o.wav")), 0u);
}

TEST(WavWriteTest, FullDiskIsAnIOErrorSaidInTheSystemsWords) {
  ForgetFailureCause();
  SoundInfo so = test::StreamShape(2, 16, 44100);
  so.FramesInBuffer = so.FramesPerBlock;
  so.FileType = kTypeWAV;
  so.File = OpenFile("/dev/full", "wb");
  ASSERT_TRUE(so.File);
  std::setvbuf(so.File.get(), nullptr, _IONBF, 0);
  EXPECT_EQ(WriteBlock(&so), kIOError);
  EXPECT_EQ(FailureCause(kIOError), "No space left on device");
}

TEST(WavWriteTest, ABlockThatWouldCarryTheFilePast2GiBEndsIt) {
  test::TempDir dir;
  for (const std::int64_t spare : {0, 1}) {
    SoundInfo so = test::StreamShape(2, 16, 44100);
    so.FileType = kTypeWAV;
    so.FramesInBuffer = so.FramesPerBlock;
    const std::int32_t blockBytes = so.FramesInBuffer * so.BytesPerFrame;
    // As if the header and nearly 2 GiB of blocks were written already.
    so.FramesDone = 1;
    so.FilePos = so.FileSize = static_cast<std::int32_t>(kMaxFileBytes - blockBytes + 1 - spare);
    so.File = OpenFile(dir.Path("o.wav"), "wb");
    EXPECT_EQ(WriteBlock(&so), spare ? kNoErr : kOutputTooLarge) << spare;
    so.File.reset();
    EXPECT_EQ(std::filesystem::file_size(dir.Path("o.wav")), spare ? blockBytes : 0u) << spare;
  }
}

}  // namespace
}  // namespace vz
