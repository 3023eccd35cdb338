/*
 * Checks the stream text helpers against tables of inputs and expected results: the base name
 * taken from a path, the two information lines built from a SoundInfo's format fields, the
 * seconds-to-time text, and the type code taken from an extension. Each case fills only the fields
 * the helper reads, calls it, and tags any failure with its input.
 */
#include "sound/stream_text.h"

#include <gtest/gtest.h>

#include "sound/dispatch.h"

namespace vz {
namespace {

// Only a dot after the last slash starts an extension, so a dotted folder or a leading dot stays
// in the name. A backslash is not a separator, and the 70-digit name comes back cut to 63
// characters.
TEST(StreamTextTest, ParseFilePathTakesTheBaseNameWithoutExtension) {
  const struct {
    const char* path;
    const char* fname;
  } cases[] = {
      {"/music/take.one.wav", "take.one"},
      {"/music/demo", "demo"},
      {"/a.b/c", "c"},
      {"song.kuv", "song"},
      {"/music/.hidden", ".hidden"},
      {"back\\slash.wav", "back\\slash"},
      {"/x/0123456789012345678901234567890123456789012345678901234567890123456789.wav",
       "012345678901234567890123456789012345678901234567890123456789012"},
  };
  for (const auto& c : cases) {
    SoundInfo s;
    s.FilePath = c.path;
    ParseFilePath(&s);
    EXPECT_EQ(s.fname, c.fname) << c.path;
  }
}

// The size unit changes just past 10000 and 1000000 bytes: 10000 stays in bytes, 10001 is 10.0 KB,
// and 1000000 is 1000.0 KB. An hour field appears only from an hour up, so 3723.25 s is
// 1:02:03.25.
TEST(StreamTextTest, InformationLines) {
  const struct {
    int bits, channels;
    double rate, seconds;
    int fileBytes;
    const char* sinfo;
    const char* ssize;
  } cases[] = {
      {16, 2, 44100, 205.5, 36163244, "16 bit 44.1 KHz Stereo", "3:25.50 Sec, 36.1 MB"},
      {8, 1, 8000, 3723.25, 1000000, "8 bit 8.0 KHz mono", "1:02:03.25 Sec, 1000.0 KB"},
      {16, 6, 48000, 7.5, 10001, "16 bit 48.0 KHz 6 channels", "7.50 Sec, 10.0 KB"},
      {16, 2, 44100, 0.25, 10000, "16 bit 44.1 KHz Stereo", "0.25 Sec, 10000 Bytes"},
  };
  for (const auto& c : cases) {
    SoundInfo s;
    // The header fields are 16-bit, so the table's ints are narrowed here.
    s.sd.sampleSize = std::int16_t(c.bits);
    s.sd.numChannels = std::int16_t(c.channels);
    s.FramesPerSecond = c.rate;
    s.SecsInSound = c.seconds;
    s.FileSize = c.fileBytes;
    GetSInfoStr(&s);
    EXPECT_EQ(s.sinfo, c.sinfo);
    EXPECT_EQ(s.ssize, c.ssize);
  }
}

TEST(StreamTextTest, TimeToHMSTakesHundredthsFromTheSinglePrecisionProduct) {
  // 0.29f * 100 rounds to 29 in single precision; the double product,
  // 28.99999916..., would truncate to 28.
  EXPECT_EQ(TimeToHMS(0.29f), "0.29");
  EXPECT_EQ(TimeToHMS(0.57f), "0.57");
  EXPECT_EQ(TimeToHMS(1.15f), "1.15");
}

// Negative and NaN input both give "0.00"; infinity only has to give some text.
TEST(StreamTextTest, TimeToHMSStaysInRangeForAnyFloat) {
  EXPECT_EQ(TimeToHMS(0.0f), "0.00");
  EXPECT_EQ(TimeToHMS(59.99f), "59.99");
  EXPECT_EQ(TimeToHMS(-1.0f), "0.00");
  EXPECT_EQ(TimeToHMS(__builtin_nanf("")), "0.00");
  EXPECT_FALSE(TimeToHMS(__builtin_inff()).empty());
}

// The extension is matched in any case, and only the last one counts. 3 is wav or wave, 0 is aif
// or aiff, 2 is kuv, and -1 is anything else, including aifc or no extension.
TEST(StreamTextTest, DetermineFileTypeFromTheExtension) {
  const struct {
    const char* name;
    int type;
  } cases[] = {
      {"a.wav", 3},  {"a.Wav", 3},   {"a.WAV", 3},       {"a.wave", 3},  {"a.aif", 0},
      {"a.AIFF", 0}, {"a.kuv", 2},   {"a.waves", -1},    {"noext", -1},  {"a.", -1},
      {"a.txt", -1}, {"x.y.kuv", 2}, {"a.kuvxx.wav", 3}, {"a.aifc", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(DetermineFileType(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace vz
