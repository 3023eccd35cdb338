// Every file of the real-sound corpus read as sox reads it: same shape, same
// frame count, same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "sound/dispatch.h"
#include "support/corpus.h"
#include "support/read_stream.h"
#include "support/write_stream.h"

namespace vz {
namespace {

// The file's samples in the internal form, as sox decodes them.
test::Bytes SoxSamples(const std::string& path, int bits) {
  // Asks sox to decode the file into raw signed little-endian integers of the given width, with
  // its stderr discarded. The path is quoted for the shell.
  const std::string command = "sox -V1 '" + path + "' -t raw -e signed-integer -b " +
                              std::to_string(bits) + " -L - 2>/dev/null";
  test::Bytes samples;
  // If the pipe cannot be opened or sox fails, the result is empty or short. The failure then
  // shows as a sample mismatch, not as an error from this call.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
      samples.insert(samples.end(), chunk, chunk + n);
    }
    pclose(pipe);
  }
  return samples;
}

// Gives the header code each manifest entry should produce: AIFC is refused, names starting with
// "refuse_" are unsupported, and WAV files of at most one frame end early.
OSErr ExpectedHeaderCode(const test::CorpusEntry& e) {
  if (e.type == "aifc") return kAIFCRefused;
  if (e.file.rfind("refuse_", 0) == 0) return kUnsupportedFileType;
  if (e.frames <= 1 && e.type == "wav") return kEndOfFile;  // under the 100-byte minimum
  return kNoErr;
}

TEST(CorpusTest, EveryFileReadsAsSoxReadsIt) {
  const auto manifest = test::LoadCorpusManifest();
  VZ_REQUIRE_CORPUS(manifest);
  for (const test::CorpusEntry& e : manifest) {
    SCOPED_TRACE(e.file);
    const auto r = test::ReadStream(test::CorpusPath(e.file));
    ASSERT_EQ(r.headerErr, ExpectedHeaderCode(e));
    // Refused files stop here, once their code has matched, so only readable files are compared
    // with sox.
    if (r.headerErr) continue;
    EXPECT_EQ(r.info.FileType, e.type == "wav" ? kTypeWAV : kTypeAIFF);
    EXPECT_EQ(r.info.sd.numChannels, e.channels);
    EXPECT_NEAR(r.info.FramesPerSecond, e.rate, 0.05);
    // Declared depths above 8 bits are held as 16-bit samples, and sox is asked for that same
    // width. A 12-bit file is therefore compared as 16-bit samples.
    EXPECT_EQ(r.info.sd.sampleSize, e.bits > 8 ? 16 : 8);
    EXPECT_EQ(r.info.FramesInSound, e.frames);
    EXPECT_EQ(r.blockErr, 0);
    EXPECT_EQ(r.info.FramesDone, e.frames);
    EXPECT_TRUE(r.samples == SoxSamples(test::CorpusPath(e.file), r.info.sd.sampleSize))
        << "samples differ from sox's";
  }
}

// Round trip: each readable corpus file is written out as WAV, and sox must decode that output to
// exactly the samples the reader delivered.
TEST(CorpusTest, SoxReadsTheWavFilesWeWrite) {
  const auto manifest = test::LoadCorpusManifest();
  VZ_REQUIRE_CORPUS(manifest);
  for (const test::CorpusEntry& e : manifest) {
    SCOPED_TRACE(e.file);
    const auto r = test::ReadStream(test::CorpusPath(e.file));
    if (r.headerErr) continue;
    test::TempDir dir;
    const std::string out = dir.Path("out.wav");
    ASSERT_EQ(test::WriteStream(out, kTypeWAV, r.info, r.samples), 0);
    EXPECT_TRUE(SoxSamples(out, r.info.sd.sampleSize) == r.samples) << "sox reads other samples";
  }
}

}  // namespace
}  // namespace vz
