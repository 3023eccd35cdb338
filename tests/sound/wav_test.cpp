#include "sound/wav.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
using test::InfoList;
using test::RiffChunk;
using test::RiffWave;
using test::Text;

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

// A text chunk of an INFO list: the text and a NUL, as most writers make it.
Bytes Info(const char* id, const std::string& text) {
  return RiffChunk(id, Cat({Bytes(text.begin(), text.end()), Bytes{0}}));
}

std::vector<SoundTag> Tags(std::initializer_list<std::pair<const char*, const char*>> tags) {
  std::vector<SoundTag> out;
  for (const auto& [id, text] : tags) out.push_back({id, text});
  return out;
}

TEST(WavTagsTest, InfoListsAreReadWhereverTheyLieAndHowEverTheyAreCut) {
  const Bytes data = Stereo16(500);
  const Bytes fmt = FmtChunk(1, 2, 44100, 16);
  const Bytes title = Info("INAM", "Song"), artist = Info("IART", "Band");
  Bytes many;
  for (int i = 0; i < 70; ++i) many = Cat({many, Info("ICMT", "c")});
  std::vector<SoundTag> manyTags(kMaxSoundTags, SoundTag{"ICMT", "c"});
  const struct {
    const char* name;
    Bytes file;
    std::vector<SoundTag> tags;
  } cases[] = {
      {"list before the data",
       RiffWave(Cat({fmt, InfoList(Cat({title, artist})), RiffChunk("data", data)})),
       Tags({{"INAM", "Song"}, {"IART", "Band"}})},
      {"list after the data",
       RiffWave(Cat({fmt, RiffChunk("data", data), InfoList(Cat({title, artist}))})),
       Tags({{"INAM", "Song"}, {"IART", "Band"}})},
      {"lists on both sides, and another kind of list",
       RiffWave(Cat({fmt, InfoList(title), RiffChunk("LIST", Cat({Text("adtl"), artist})),
                     RiffChunk("data", data), InfoList(artist)})),
       Tags({{"INAM", "Song"}, {"IART", "Band"}})},
      {"odd texts with their pad bytes, every usual id and one of a writer's own",
       RiffWave(Cat({fmt,
                     InfoList(Cat({RiffChunk("IPRD", Text("Album")), RiffChunk("ICRD", Text("2024")),
                                   RiffChunk("IGNR", Text("Pop")), RiffChunk("ITRK", Text("7")),
                                   RiffChunk("ICOP", Text("(c) me")), RiffChunk("ISFT", Text("x")),
                                   RiffChunk("IENG", Text("Eng"))})),
                     RiffChunk("data", data)})),
       Tags({{"IPRD", "Album"}, {"ICRD", "2024"}, {"IGNR", "Pop"}, {"ITRK", "7"},
             {"ICOP", "(c) me"}, {"ISFT", "x"}, {"IENG", "Eng"}})},
      {"odd texts whose writer left the pad out",
       RiffWave(Cat({fmt, InfoList(Cat({RiffChunk("INAM", Text("Odd"), false), artist})),
                     RiffChunk("data", data)})),
       Tags({{"INAM", "Odd"}, {"IART", "Band"}})},
      {"a text stops at its NUL; empty texts and unprintable ids are passed over",
       RiffWave(Cat({fmt,
                     InfoList(Cat({RiffChunk("INAM", Cat({Text("Left"), Bytes{0}, Text("over")})),
                                   Info("ICMT", ""), Info("", "binary"),
                                   artist})),
                     RiffChunk("data", data)})),
       Tags({{"INAM", "Left"}, {"IART", "Band"}})},
      {"a text chunk running past its list ends the list",
       RiffWave(Cat({fmt,
                     InfoList(Cat({title, Text("IART"), test::LE32(0x7FFFFFF0), Text("Band")})),
                     RiffChunk("data", data)})),
       Tags({{"INAM", "Song"}})},
      {"a list too short for its type",
       RiffWave(Cat({fmt, RiffChunk("LIST", Text("IN")), RiffChunk("data", data)})), {}},
      {"a list whose length runs far past the end of the file, after the data",
       RiffWave(Cat({fmt, RiffChunk("data", data), Text("LIST"), test::LE32(0xFFFFFFF0),
                     Text("INFO"), title})),
       {}},
      {"more tags than a reader takes", RiffWave(Cat({fmt, InfoList(many), RiffChunk("data", data)})),
       manyTags},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("a.wav", c.file));
    ASSERT_EQ(r.headerErr, 0) << c.name;
    EXPECT_EQ(r.info.Tags, c.tags) << c.name;
    EXPECT_FALSE(r.info.HasChannelMask) << c.name;
    EXPECT_EQ(r.blockErr, 0) << c.name;
    EXPECT_EQ(r.samples, data) << c.name;
  }
}

TEST(WavTagsTest, TagsAreWrittenInAnInfoListBeforeTheData) {
  test::TempDir dir;
  SoundInfo shape = test::StreamShape(2, 16, 44100);
  shape.Tags = Tags({{"INAM", "Odd"}, {"IART", "Even"}});
  ASSERT_EQ(test::WriteStream(dir.Path("out.wav"), kTypeWAV, shape, Stereo16(300)), 0);
  // Text, NUL and pad: "Odd" takes 4 bytes, "Even" 5 and a pad.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("out.wav")),
            RiffWave(Cat({FmtChunk(1, 2, 44100, 16),
                          InfoList(Cat({Info("INAM", "Odd"), Info("IART", "Even")})),
                          RiffChunk("data", Stereo16(300))})));
}

// Extensible PCM as sox writes it whenever a file has more than two
// channels, read as sox reads it and written back in the same form.
TEST(WavExtensibleTest, FilesSoxWritesReadAsSoxReadsThemAndWriteBackAlike) {
  const struct {
    const char* args;
    int channels, bits;
    std::uint32_t mask;
  } cases[] = {
      {"-r 44100 -c 6 -b 16", 6, 16, 0x3F},
      {"-r 8000 -c 3 -b 16", 3, 16, 0},
      {"-r 11025 -c 4 -b 8 -e unsigned", 4, 8, 0x33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    test::TempDir dir;
    std::string said;
    ASSERT_TRUE(test::RunSox(dir, std::string("-n ") + c.args + " x.wav synth 0.5 sine 440", &said))
        << said;
    ASSERT_TRUE(test::RunSox(dir, "x.wav -t raw -e signed -L x.raw", &said)) << said;
    const auto r = test::ReadStream(dir.Path("x.wav"));
    ASSERT_EQ(r.headerErr, 0);
    EXPECT_EQ(r.info.sd.numChannels, c.channels);
    EXPECT_EQ(r.info.sd.sampleSize, c.bits);
    EXPECT_TRUE(r.info.HasChannelMask);
    EXPECT_EQ(r.info.ChannelMask, c.mask);
    EXPECT_EQ(r.blockErr, 0);
    EXPECT_TRUE(r.samples == test::ReadFileBytes(dir.Path("x.raw")));

    ASSERT_EQ(test::WriteStream(dir.Path("out.wav"), kTypeWAV, r.info, r.samples), 0);
    const Bytes sox = test::ReadFileBytes(dir.Path("x.wav"));
    const Bytes out = test::ReadFileBytes(dir.Path("out.wav"));
    // The same format chunk; sox adds a fact chunk, which says nothing more.
    ASSERT_GE(out.size(), 68u);
    EXPECT_EQ(Bytes(out.begin() + 12, out.begin() + 60), Bytes(sox.begin() + 12, sox.begin() + 60));
    const auto back = test::ReadStream(dir.Path("out.wav"));
    EXPECT_TRUE(back.info.HasChannelMask);
    EXPECT_EQ(back.info.ChannelMask, c.mask);
    EXPECT_TRUE(back.samples == r.samples);
  }
}

TEST(WavExtensibleTest, AMaskThePlainFormatCannotSayIsKeptAndAUsualOneIsNot) {
  const Bytes data = Stereo16(400);
  const struct {
    const char* name;
    Bytes fmt;
    std::uint32_t mask;
    bool writtenExtensible;
  } cases[] = {
      {"stereo in its usual places", test::ExtensibleFmtChunk(2, 44100, 16, 16, 0x3), 0, false},
      {"stereo on the side speakers", test::ExtensibleFmtChunk(2, 44100, 16, 16, 0x600), 0x600,
       true},
      {"12 valid bits of 16", test::ExtensibleFmtChunk(2, 44100, 16, 12, 0x3), 0, false},
      {"an extension said to be longer", test::ExtensibleFmtChunk(2, 44100, 16, 16, 0x30, true, 24), 0x30,
       true},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("in.wav", RiffWave(Cat({c.fmt, RiffChunk("data", data)}))));
    ASSERT_EQ(r.headerErr, 0) << c.name;
    EXPECT_EQ(r.info.HasChannelMask, c.writtenExtensible) << c.name;
    EXPECT_EQ(r.info.ChannelMask, c.mask) << c.name;
    EXPECT_EQ(r.samples, data) << c.name;
    ASSERT_EQ(test::WriteStream(dir.Path("out.wav"), kTypeWAV, r.info, r.samples), 0);
    const Bytes out = test::ReadFileBytes(dir.Path("out.wav"));
    if (c.writtenExtensible) {
      EXPECT_EQ(out, RiffWave(Cat({test::ExtensibleFmtChunk(2, 44100, 16, 16, c.mask),
                                   RiffChunk("data", data)})))
          << c.name;
    } else {
      EXPECT_EQ(out, test::SimpleWav(2, 44100, 16, data)) << c.name;
    }
  }
}

}  // namespace
}  // namespace vz
