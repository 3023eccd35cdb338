// Hostile and broken files: each must give its code, never a crash or a
// block loop that does not end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sound/dispatch.h"
#include "support/read_stream.h"
#include "support/sound_files.h"

namespace vz {
namespace {

using test::Bytes;
using test::Cat;
using test::CommChunk;
using test::FmtChunk;
using test::IffChunk;
using test::IffForm;
using test::RiffChunk;
using test::RiffWave;
using test::SsndChunk;

const Bytes kData(400, 0x11);

Bytes Wav(const Bytes& chunks) {
  return RiffWave(chunks);
}
Bytes WavWithFmt(std::uint16_t tag, std::int16_t channels, std::int32_t rate, std::int16_t bits) {
  return RiffWave(Cat({FmtChunk(tag, channels, rate, bits), RiffChunk("data", kData)}));
}
Bytes Aiff(std::int16_t channels, std::int32_t frames, std::int16_t bits, double rate) {
  return IffForm("AIFF", Cat({CommChunk(channels, frames, bits, rate), SsndChunk(0, kData)}));
}

struct Malformed {
  const char* name;
  Bytes file;
  OSErr code;
};

std::vector<Malformed> Cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Bytes comm = CommChunk(1, 100, 16, 8000);
  return {
      {"empty file", {}, kEndOfFile},
      {"unknown contents", Bytes(80, 'z'), kUnknownFileType},
      {"WAV under 100 bytes", RiffWave(Cat({FmtChunk(1, 1, 8000, 16), RiffChunk("data", {1, 2})})),
       kEndOfFile},
      {"WAV without a data chunk", Wav(Cat({FmtChunk(1, 1, 8000, 16), RiffChunk("LIST", kData)})),
       kEndOfFile},
      {"format chunk with 0 channels", WavWithFmt(1, 0, 8000, 16), kUnsupportedFileType},
      {"format chunk with negative channels", WavWithFmt(1, -2, 8000, 16), kUnsupportedFileType},
      {"frame size too large to hold", WavWithFmt(1, 30000, 8000, 16), kUnsupportedFileType},
      {"data chunk before any format chunk",
       Wav(Cat({RiffChunk("data", kData), FmtChunk(1, 1, 8000, 16)})), kUnsupportedFileType},
      {"format chunk shorter than 16 bytes",
       Wav(Cat({RiffChunk("fmt ", Bytes(8, 1)), RiffChunk("data", kData)})), kUnsupportedFileType},
      {"chunk length pointing far beyond the end",
       Wav(Cat({test::Text("LIST"), test::LE32(0xFFFFFFF0), kData})), kEndOfFile},
      {"chunk length of all ones", Wav(Cat({test::Text("junk"), test::LE32(0xFFFFFFFF), kData})),
       kEndOfFile},
      {"24-bit PCM", WavWithFmt(1, 2, 44100, 24), kUnsupportedFileType},
      {"floating point", WavWithFmt(3, 1, 44100, 16), kUnsupportedFileType},
      {"extensible", WavWithFmt(0xFFFE, 2, 44100, 16), kUnsupportedFileType},
      {"WAV rate 0", WavWithFmt(1, 1, 0, 16), kDataCorrupted},
      {"WAV negative rate", WavWithFmt(1, 1, -44100, 16), kDataCorrupted},
      {"WAV rate too low for a block", WavWithFmt(1, 1, 19, 16), kDataCorrupted},
      {"AIFF under 200 bytes", IffForm("AIFF", Cat({comm, SsndChunk(0, Bytes(10, 0))})),
       kEndOfFile},
      {"FORM of another type", IffForm("8SVX", Cat({comm, SsndChunk(0, kData)})), kUnknownFileType},
      {"AIFF without COMM", IffForm("AIFF", Cat({SsndChunk(0, kData)})), kEndOfFile},
      {"AIFF without SSND", IffForm("AIFF", Cat({comm, IffChunk("ANNO", kData)})), kDataCorrupted},
      {"AIFF with a short COMM",
       IffForm("AIFF", Cat({IffChunk("COMM", Bytes(10, 0)), SsndChunk(0, kData)})), kDataCorrupted},
      {"AIFF sample size 0", Aiff(1, 100, 0, 8000), kUnsupportedFileType},
      {"AIFF sample size 17", Aiff(1, 100, 17, 8000), kUnsupportedFileType},
      {"AIFF sample size 32", Aiff(1, 100, 32, 8000), kUnsupportedFileType},
      {"AIFF 0 channels", Aiff(0, 100, 16, 8000), kUnsupportedFileType},
      {"AIFF negative channels", Aiff(-1, 100, 16, 8000), kUnsupportedFileType},
      {"AIFF negative frame count", Aiff(1, -5, 16, 8000), kDataCorrupted},
      {"AIFF rate 0.5 Hz", Aiff(1, 100, 16, 0.5), kDataCorrupted},
      {"AIFF rate 19 Hz", Aiff(1, 100, 16, 19), kDataCorrupted},
      {"AIFF rate NaN", Aiff(1, 100, 16, nan), kDataCorrupted},
      {"AIFF rate infinite", Aiff(1, 100, 16, inf), kDataCorrupted},
      {"AIFF rate beyond 32 bits", Aiff(1, 100, 16, 1e10), kDataCorrupted},
      {"AIFF offset beyond the file",
       IffForm("AIFF",
               Cat({comm, IffChunk("SSND", Cat({test::BE32(0x7FFFFFF0), test::BE32(0), kData}))})),
       kDataCorrupted},
  };
}

TEST(MalformedInputTest, EachGivesItsCodeAndNoBlockLoop) {
  for (const Malformed& c : Cases()) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("bad", c.file));
    EXPECT_EQ(r.headerErr, c.code) << c.name;
    EXPECT_EQ(r.info.FramesRemaining, 0) << c.name;
    EXPECT_EQ(r.blocks, 0) << c.name;
  }
}

TEST(MalformedInputTest, MissingFileAndContentsOverExtension) {
  test::TempDir dir;
  SoundInfo missing;
  missing.FilePath = dir.Path("none.wav");
  EXPECT_EQ(ReadHeader(&missing), kFileNotFound);

  const Bytes aiff = IffForm("AIFF", Cat({CommChunk(1, 100, 16, 8000), SsndChunk(0, kData)}));
  SoundInfo named;
  named.FilePath = dir.Write("really.wav", aiff);
  EXPECT_EQ(ReadHeader(&named), 0);
  EXPECT_EQ(named.FileType, kTypeAIFF);
  SoundInfo text;
  text.FilePath = dir.Write("notes.txt", WavWithFmt(1, 1, 8000, 16));
  EXPECT_EQ(ReadHeader(&text), 0);
  EXPECT_EQ(text.FileType, kTypeWAV);
}

}  // namespace
}  // namespace vz
