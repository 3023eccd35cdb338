// Hostile and broken files: each must give its code, never a crash or a
// block loop that does not end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "sound/dispatch.h"
#include "sound/failure_cause.h"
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

// The 400 bytes of data keep each file above the 100-byte WAV and 200-byte AIFF minimums, so a
// size check does not hide the fault a case is meant to test.
const Bytes kData(400, 0x11);

Bytes Wav(const Bytes& chunks) {
  return RiffWave(chunks);
}
// Builds a WAV with a single format chunk of the given values, followed by the shared data.
Bytes WavWithFmt(std::uint16_t tag, std::int16_t channels, std::int32_t rate, std::int16_t bits) {
  return RiffWave(Cat({FmtChunk(tag, channels, rate, bits), RiffChunk("data", kData)}));
}
Bytes Extensible(const Bytes& fmt) {
  return RiffWave(Cat({fmt, RiffChunk("data", kData)}));
}
// COMM takes the given values, but SSND always holds the same 400 bytes, so the declared frames
// need not agree with the data.
Bytes Aiff(std::int16_t channels, std::int32_t frames, std::int16_t bits, double rate) {
  return IffForm("AIFF", Cat({CommChunk(channels, frames, bits, rate), SsndChunk(0, kData)}));
}

struct Malformed {
  const char* name;
  Bytes file;
  OSErr code;
  // The cause is compared with FailureCause of the header code the reader returned.
  std::string cause;  // what the user is told, with the code
};

// What a refused input is, followed by what is read instead.
std::string Refused(const std::string& what) {
  // For example, Refused("24-bit PCM WAV") gives "24-bit PCM WAV: " followed by kReadableInputs.
  return what + ": " + kReadableInputs;
}

// These are the plain messages, which are the cause whenever nothing more specific was noted.
const std::string kEnd = "End of File";
const std::string kCorrupted = "Data File is corrupted";
const std::string kUnknown = "Unknown file type";

Bytes Aifc(const char* compression) {
  // The extended COMM holds 1 channel, 100 frames, 16 bits and 8000 Hz, then the four compression
  // bytes and two zero bytes. No FVER chunk is added.
  const Bytes comm = Cat({test::BE16(1), test::BE32(100), test::BE16(16), test::Rate80(8000),
                          test::Text(compression), Bytes{0, 0}});
  return IffForm("AIFC", Cat({IffChunk("COMM", comm), SsndChunk(0, kData)}));
}

std::vector<Malformed> Cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Bytes comm = CommChunk(1, 100, 16, 8000);
  // The full extensible format chunk has 6 channels at 48000 Hz, 16 bits of which 16 are valid,
  // and channel mask 0x3F.
  const Bytes fullExtension = test::ExtensibleFmtChunk(6, 48000, 16, 16, 0x3F);
  // Drops the 8-byte chunk header and keeps the first 30 body bytes. Wrapping them in RiffChunk
  // gives a format chunk that ends inside its extension.
  const Bytes cutExtension(fullExtension.begin() + 8, fullExtension.begin() + 8 + 30);
  // Worked limits: 30000 channels of 2 bytes need 60000 bytes per frame, beyond the 16383-channel
  // limit the cause states. A chunk length of 0xFFFFFFF0 or 0xFFFFFFFF runs off the file and gives
  // kEndOfFile. A rate of 19 Hz is refused as corrupt for both WAV and AIFF. In the unprintable
  // AIFC type, each non-printing byte is shown as '?'.
  return {
      {"empty file", {}, kEndOfFile, "empty file"},
      {"unknown contents", Bytes(80, 'z'), kUnknownFileType, kUnknown},
      {"WAV under 100 bytes", RiffWave(Cat({FmtChunk(1, 1, 8000, 16), RiffChunk("data", {1, 2})})),
       kEndOfFile, kEnd},
      {"WAV without a data chunk", Wav(Cat({FmtChunk(1, 1, 8000, 16), RiffChunk("LIST", kData)})),
       kEndOfFile, kEnd},
      {"format chunk with 0 channels", WavWithFmt(1, 0, 8000, 16), kUnsupportedFileType,
       Refused("PCM WAV with 0 channels")},
      {"format chunk with negative channels", WavWithFmt(1, -2, 8000, 16), kUnsupportedFileType,
       Refused("PCM WAV with -2 channels")},
      {"frame size too large to hold", WavWithFmt(1, 30000, 8000, 16), kUnsupportedFileType,
       "30000 channels of 16 bits: vezazi reads at most 16383 of 16 bits"},
      {"data chunk before any format chunk",
       Wav(Cat({RiffChunk("data", kData), FmtChunk(1, 1, 8000, 16)})), kUnsupportedFileType,
       Refused("WAV without a format chunk before its data")},
      {"format chunk shorter than 16 bytes",
       Wav(Cat({RiffChunk("fmt ", Bytes(8, 1)), RiffChunk("data", kData)})), kUnsupportedFileType,
       Refused("WAV whose format chunk holds 8 bytes")},
      {"chunk length pointing far beyond the end",
       Wav(Cat({test::Text("LIST"), test::LE32(0xFFFFFFF0), kData})), kEndOfFile, kEnd},
      {"chunk length of all ones", Wav(Cat({test::Text("junk"), test::LE32(0xFFFFFFFF), kData})),
       kEndOfFile, kEnd},
      {"24-bit PCM", WavWithFmt(1, 2, 44100, 24), kUnsupportedFileType, Refused("24-bit PCM WAV")},
      {"floating point", WavWithFmt(3, 1, 44100, 16), kUnsupportedFileType,
       Refused("16-bit floating-point WAV")},
      {"extensible without its extension", WavWithFmt(0xFFFE, 2, 44100, 16), kUnsupportedFileType,
       Refused("16-bit extensible WAV (2 channels) whose format chunk holds 16 bytes")},
      {"extensible cut inside its extension", Wav(Cat({RiffChunk("fmt ", cutExtension),
                                                       RiffChunk("data", kData)})),
       kUnsupportedFileType,
       Refused("16-bit extensible WAV (6 channels) whose format chunk holds 30 bytes")},
      {"extensible whose extension says it is short",
       Extensible(test::ExtensibleFmtChunk(6, 48000, 16, 16, 0x3F, true, 10)), kUnsupportedFileType,
       Refused("16-bit extensible WAV (6 channels) with a 10-byte extension")},
      {"extensible of no valid bits", Extensible(test::ExtensibleFmtChunk(2, 48000, 16, 0, 0x3)),
       kUnsupportedFileType, Refused("16-bit extensible WAV (2 channels) of 0 valid bits")},
      {"extensible of more valid bits than a sample holds",
       Extensible(test::ExtensibleFmtChunk(2, 48000, 16, 20, 0x3)), kUnsupportedFileType,
       Refused("16-bit extensible WAV (2 channels) of 20 valid bits")},
      {"extensible floating point",
       Extensible(test::ExtensibleFmtChunk(6, 48000, 32, 32, 0x3F, false)), kUnsupportedFileType,
       Refused("32-bit extensible WAV (6 channels)")},
      {"extensible 16-bit floating point",
       Extensible(test::ExtensibleFmtChunk(2, 48000, 16, 16, 0x3, false)), kUnsupportedFileType,
       Refused("16-bit extensible WAV (2 channels)")},
      {"extensible 24-bit PCM", Extensible(test::ExtensibleFmtChunk(6, 48000, 24, 24, 0x3F)),
       kUnsupportedFileType, Refused("24-bit extensible WAV (6 channels)")},
      {"extensible PCM with 0 channels", Extensible(test::ExtensibleFmtChunk(0, 48000, 16, 16, 0)),
       kUnsupportedFileType, Refused("PCM WAV with 0 channels")},
      {"A-law", WavWithFmt(6, 1, 8000, 8), kUnsupportedFileType, Refused("8-bit A-law WAV")},
      {"a format tag without a name", WavWithFmt(0x1234, 1, 8000, 16), kUnsupportedFileType,
       Refused("WAV with format tag 0x1234")},
      {"WAV rate 0", WavWithFmt(1, 1, 0, 16), kDataCorrupted, kCorrupted},
      {"WAV negative rate", WavWithFmt(1, 1, -44100, 16), kDataCorrupted, kCorrupted},
      {"WAV rate too low for a block", WavWithFmt(1, 1, 19, 16), kDataCorrupted, kCorrupted},
      {"AIFF under 200 bytes", IffForm("AIFF", Cat({comm, SsndChunk(0, Bytes(10, 0))})), kEndOfFile,
       kEnd},
      {"FORM of another type", IffForm("8SVX", Cat({comm, SsndChunk(0, kData)})), kUnknownFileType,
       kUnknown},
      {"AIFF without COMM", IffForm("AIFF", Cat({SsndChunk(0, kData)})), kEndOfFile, kEnd},
      {"AIFF without SSND", IffForm("AIFF", Cat({comm, IffChunk("ANNO", kData)})), kDataCorrupted,
       kCorrupted},
      {"AIFF with a short COMM",
       IffForm("AIFF", Cat({IffChunk("COMM", Bytes(10, 0)), SsndChunk(0, kData)})), kDataCorrupted,
       kCorrupted},
      {"AIFF sample size 0", Aiff(1, 100, 0, 8000), kUnsupportedFileType, Refused("0-bit AIFF")},
      {"AIFF sample size 17", Aiff(1, 100, 17, 8000), kUnsupportedFileType, Refused("17-bit AIFF")},
      {"AIFF sample size 32", Aiff(1, 100, 32, 8000), kUnsupportedFileType, Refused("32-bit AIFF")},
      {"AIFF 0 channels", Aiff(0, 100, 16, 8000), kUnsupportedFileType,
       Refused("AIFF with 0 channels")},
      {"AIFF negative channels", Aiff(-1, 100, 16, 8000), kUnsupportedFileType,
       Refused("AIFF with -1 channels")},
      {"AIFF negative frame count", Aiff(1, -5, 16, 8000), kDataCorrupted, kCorrupted},
      {"AIFF rate 0.5 Hz", Aiff(1, 100, 16, 0.5), kDataCorrupted, kCorrupted},
      {"AIFF rate 19 Hz", Aiff(1, 100, 16, 19), kDataCorrupted, kCorrupted},
      {"AIFF rate NaN", Aiff(1, 100, 16, nan), kDataCorrupted, kCorrupted},
      {"AIFF rate infinite", Aiff(1, 100, 16, inf), kDataCorrupted, kCorrupted},
      {"AIFF rate beyond 32 bits", Aiff(1, 100, 16, 1e10), kDataCorrupted, kCorrupted},
      {"AIFF offset beyond the file",
       IffForm("AIFF",
               Cat({comm, IffChunk("SSND", Cat({test::BE32(0x7FFFFFF0), test::BE32(0), kData}))})),
       kDataCorrupted, kCorrupted},
      {"uncompressed AIFC", Aifc("NONE"), kAIFCRefused, Refused("uncompressed AIFC")},
      {"compressed AIFC", Aifc("ulaw"), kAIFCRefused, Refused("AIFC of compression type 'ulaw'")},
      {"AIFC of an unprintable type", Aifc("\x01\x7F\xFFz"), kAIFCRefused,
       Refused("AIFC of compression type '???z'")},
  };
}

// Each case must give its code and cause, leave no frames remaining, and read no blocks, so a
// refused header never leads into block reading.
TEST(MalformedInputTest, EachGivesItsCodeItsCauseAndNoBlockLoop) {
  for (const Malformed& c : Cases()) {
    test::TempDir dir;
    const auto r = test::ReadStream(dir.Write("bad", c.file));
    EXPECT_EQ(r.headerErr, c.code) << c.name;
    EXPECT_EQ(FailureCause(r.headerErr), c.cause) << c.name;
    EXPECT_EQ(r.info.FramesRemaining, 0) << c.name;
    EXPECT_EQ(r.blocks, 0) << c.name;
  }
}

// The type comes from the contents, not the name: AIFF bytes named .wav read as AIFF, and WAV
// bytes named .txt read as WAV.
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

// The cause is the system's own text for a missing file and for a path that passes through a file.
// A directory gives kFileNotFound with the cause "is a folder".
TEST(MalformedInputTest, WhatTheSystemRefusesIsSaidInItsWords) {
  test::TempDir dir;
  dir.Write("song.wav", WavWithFmt(1, 1, 8000, 16));
  // This directory carries a sound-file extension, so the name alone does not reveal that it is
  // not a file.
  std::filesystem::create_directory(dir.Path("folder.wav"));
  const struct {
    const char* name;
    OSErr code;
    const char* cause;
  } cases[] = {
      {"none.wav", kFileNotFound, "No such file or directory"},
      {"song.wav/inside.wav", kFileNotFound, "Not a directory"},
      {"folder.wav", kFileNotFound, "is a folder"},
  };
  for (const auto& c : cases) {
    SoundInfo s;
    s.FilePath = dir.Path(c.name);
    EXPECT_EQ(ReadHeader(&s), c.code) << c.name;
    EXPECT_EQ(FailureCause(c.code), c.cause) << c.name;
  }
}

}  // namespace
}  // namespace vz
