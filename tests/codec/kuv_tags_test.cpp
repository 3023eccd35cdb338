// Tags and channel masks carried through KUV: into its first block's tag
// record, out again to WAV, and left out on request, when the plain format
// comes out byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/block_checksum.h"
#include "codec/kuv_blocks.h"
#include "codec/kuv_container.h"
#include "sound/byte_order.h"
#include "support/conversion_helpers.h"
#include "support/read_stream.h"
#include "support/signals.h"

namespace vz {
namespace {

using test::Bytes;
using test::Cat;
using test::RiffChunk;

// 10000 frames at 44100 Hz: three blocks, the first a full one.
constexpr int kFrames = 10000;

// Copies the string's bytes with no terminator; Info adds the single zero byte that ends an INFO
// text.
Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Builds one INFO sub-chunk. The tag's id is the chunk id, and the body is its text plus a zero
// byte, so "Song" gives a 5-byte body.
Bytes Info(const SoundTag& tag) {
  return RiffChunk(tag.id.c_str(), Cat({Text(tag.text), Bytes{0}}));
}

// A WAV of the fixed tones whose header has `tags` in a LIST/INFO chunk,
// and in the extensible form when `mask` is given.
Bytes TaggedWav(int channels, const std::vector<SoundTag>& tags, const std::uint32_t* mask = nullptr) {
  // Each tag's sub-chunk is appended in the order given, so the reader is expected to report the
  // tags in that same order.
  Bytes list;
  for (const SoundTag& tag : tags) list = Cat({list, Info(tag)});
  // With no tags the LIST chunk is left out altogether, so TaggedWav(n, {}) is the plain file the
  // byte-for-byte tests compare against. A mask switches the fmt chunk to the extensible form;
  // otherwise it is format 1.
  return test::RiffWave(
      Cat({mask ? test::ExtensibleFmtChunk(std::int16_t(channels), 44100, 16, 16, *mask)
                : test::FmtChunk(1, std::int16_t(channels), 44100, 16),
           tags.empty() ? Bytes{} : test::InfoList(list),
           RiffChunk("data", test::Tones16(kFrames, channels))}));
}

// The same tones as a 16-bit AIFF with the text chunks given.
Bytes TaggedAiff(int channels, const Bytes& textChunks) {
  const Bytes native = test::Tones16(kFrames, channels);
  Bytes big;
  // AIFF samples are big-endian, so the two bytes of each 16-bit sample are swapped. The i + 1
  // bound stops before an odd last byte.
  for (std::size_t i = 0; i + 1 < native.size(); i += 2) big = Cat({big, {native[i + 1], native[i]}});
  return test::IffForm("AIFF", Cat({test::CommChunk(std::int16_t(channels), kFrames, 16, 44100),
                                    textChunks, test::SsndChunk(0, big)}));
}

// The order matters. TheChecksumCoversTheTagRecord changes the first text, and
// AnEntryRunningPastItsRecordEndsTheTags lengthens the last entry, IXYZ.
const std::vector<SoundTag> kSongTags = {
    {"INAM", "Song"}, {"IART", "Band \xe9"}, {"ICMT", "two\nlines"}, {"IXYZ", "own id"}};

// One input file, with what ReadStream must report for it at every step: the tags in order,
// whether a mask is present, and the mask (0 when absent).
struct TaggedInput {
  const char* name;
  const char* file;  // its name, which gives its type
  Bytes bytes;
  std::vector<SoundTag> tags;
  bool hasMask;
  std::uint32_t mask;
};

std::vector<TaggedInput> TaggedInputs() {
  const std::uint32_t surround = 0x3F, sides = 0x600;
  // The AIFF case expects its NAME, AUTH, "(c) " and ANNO chunks to come back as INAM, IART, ICOP
  // and ICMT, in that order. The last case carries a mask but no tags, so the mask alone must
  // survive.
  return {
      {"stereo WAV with tags", "in.wav", TaggedWav(2, kSongTags), kSongTags, false, 0},
      {"AIFF with text chunks", "in.aiff",
       TaggedAiff(1, Cat({test::IffChunk("NAME", Text("Song")), test::IffChunk("AUTH", Text("Band")),
                          test::IffChunk("(c) ", Text("me")), test::IffChunk("ANNO", Text("note"))})),
       {{"INAM", "Song"}, {"IART", "Band"}, {"ICOP", "me"}, {"ICMT", "note"}}, false, 0},
      {"6-channel extensible WAV with tags", "in.wav", TaggedWav(6, kSongTags, &surround), kSongTags,
       true, surround},
      {"stereo on the side speakers, no tags", "in.wav", TaggedWav(2, {}, &sides), {}, true, sides},
  };
}

// The step names the stage in each failure message, "input" for the file as first written.
void ExpectTags(const test::ReadResult& r, const TaggedInput& in, const std::string& step) {
  EXPECT_EQ(r.info.Tags, in.tags) << in.name << ": " << step;
  EXPECT_EQ(r.info.HasChannelMask, in.hasMask) << in.name << ": " << step;
  EXPECT_EQ(r.info.ChannelMask, in.mask) << in.name << ": " << step;
}

// Six conversions run in a chain, each reading the previous output, and cover WAV to KUV, KUV to
// WAV, KUV to KUV and WAV to WAV. Every output must keep the input's tags, mask and samples, both
// with and without checksums.
TEST(KuvTagsTest, TagsAndMasksComeBackThroughKuvWavAndKuvAgain) {
  for (const TaggedInput& in : TaggedInputs()) {
    for (const bool checksums : {true, false}) {
      SCOPED_TRACE(checksums ? "with checksums" : "without checksums");
      test::TempDir dir;
      const std::string input = dir.Write(in.file, in.bytes);
      const auto original = test::ReadStream(input);
      ExpectTags(original, in, "input");
      const struct {
        const char *from, *to;
      } steps[] = {{in.file, "a.kuv"}, {"a.kuv", "b.wav"}, {"b.wav", "c.kuv"},
                   {"c.kuv", "d.kuv"}, {"d.kuv", "e.wav"}, {"e.wav", "f.wav"}};
      for (const auto& step : steps) {
        // The arguments after the paths are: 16 bits kept, the default coder settings, no
        // replacing, then the checksum choice.
        const auto result =
            test::Convert(dir.Path(step.from), dir.Path(step.to), 16, {}, false, checksums);
        ASSERT_EQ(result.err, 0) << in.name << ": " << step.to;
        // An empty list means every tag fitted into the KUV tag record.
        EXPECT_TRUE(result.tagsLeftOut.empty()) << in.name << ": " << step.to;
        const auto r = test::ReadStream(dir.Path(step.to));
        ASSERT_EQ(r.headerErr, 0) << in.name << ": " << step.to;
        ExpectTags(r, in, step.to);
        EXPECT_EQ(r.info.DamagedBlocks, 0) << in.name << ": " << step.to;
        // At 16 bits nothing is dropped, so every step's samples must equal the input's.
        EXPECT_TRUE(r.samples == original.samples) << in.name << ": " << step.to;
      }
      // A WAV that went through KUV is the one a WAV-to-WAV copy makes.
      ASSERT_EQ(test::Convert(input, dir.Path("direct.wav")).err, 0);
      EXPECT_EQ(test::ReadFileBytes(dir.Path("f.wav")), test::ReadFileBytes(dir.Path("direct.wav")))
          << in.name;
    }
  }
}

// Replacing is on because each call writes out.kuv in the same folder. Without it, later calls
// would go to numbered names and the bytes returned would be the first file's. The tags flag
// chooses whether tags and mask are written at all.
Bytes Kuv(const test::TempDir& dir, const Bytes& wav, bool checksums, bool tags) {
  const std::string in = dir.Write("in.wav", wav);
  const auto result = test::Convert(in, dir.Path("out.kuv"), 16, {}, true, checksums, tags);
  EXPECT_EQ(result.err, 0);
  return test::ReadFileBytes(dir.Path("out.kuv"));
}

// A WAV with no tags and no mask must survive WAV to KUV to WAV unchanged, for 1, 2 and 6
// channels.
TEST(KuvTagsTest, APlainWavComesBackByteForByte) {
  for (const int channels : {1, 2, 6}) {
    test::TempDir dir;
    const Bytes wav = TaggedWav(channels, {});
    const std::string in = dir.Write("in.wav", wav);
    ASSERT_EQ(test::Convert(in, dir.Path("a.kuv")).err, 0) << channels;
    ASSERT_EQ(test::Convert(dir.Path("a.kuv"), dir.Path("b.wav")).err, 0) << channels;
    EXPECT_EQ(test::ReadFileBytes(dir.Path("b.wav")), wav) << channels;
  }
}

// The blocks, from the first record to the block table.
Bytes Blocks(const Bytes& kuv, std::size_t from = kKuvHeaderBytes) {
  // The end is the big-endian offset stored at header byte 46. The default start is the first byte
  // after the header.
  return Bytes(kuv.begin() + std::ptrdiff_t(from), kuv.begin() + LoadBE32(&kuv[46]));
}

TEST(KuvTagsTest, WithoutTagsTheFormatIsThePlainOneAndTheTagRecordIsAControlRecord) {
  test::TempDir dir;
  const std::uint32_t surround = 0x3F;
  const struct {
    const char* name;
    Bytes carrying, plain;  // the same sound, with tags or a mask and without
  } pairs[] = {
      {"tags", TaggedWav(2, kSongTags), TaggedWav(2, {})},
      {"a channel mask", TaggedWav(6, {}, &surround), TaggedWav(6, {})},
      {"both", TaggedWav(6, kSongTags, &surround), TaggedWav(6, {})},
  };
  // The plain file converted with tags on is the reference. Leaving tags out of the carrying file,
  // or converting the plain file either way, must give exactly that reference. Keeping the
  // carrying file's tags or mask must change the bytes.
  for (const auto& pair : pairs) {
    for (const bool checksums : {false, true}) {
      SCOPED_TRACE(std::string(pair.name) + (checksums ? " with checksums" : " without checksums"));
      const Bytes expected = Kuv(dir, pair.plain, checksums, true);
      EXPECT_EQ(Kuv(dir, pair.carrying, checksums, false), expected);
      EXPECT_EQ(Kuv(dir, pair.plain, checksums, false), expected);
      EXPECT_NE(Kuv(dir, pair.carrying, checksums, true), expected);
    }
  }
  const Bytes tagged = TaggedWav(2, kSongTags), plain = TaggedWav(2, {});
  // 00 00 LL LL, the first block's frame count (4412), the mark, no mask,
  // then each tag: its id, its length (16 bits) and its text.
  Bytes payload = Cat({test::LE32(4412), Text("TAGS"), test::LE32(0), Bytes{0}});
  // Each entry takes 6 bytes plus its text, with no zero byte, so "Song" takes 10. The payload's
  // head before the entries is 4 + 4 + 4 + 1 = 13 bytes.
  for (const SoundTag& tag : kSongTags) {
    payload = Cat({payload, Text(tag.id), test::LE16(std::uint32_t(tag.text.size())), Text(tag.text)});
  }
  // The record's head is two zero bytes, then the payload's length in big-endian: 4 bytes in all.
  const Bytes record = Cat({Bytes{0, 0}, test::BE16(std::uint32_t(payload.size())), payload});
  // Without checksums the tag record is the first thing after the header.
  const Bytes withTags = Kuv(dir, tagged, false, true);
  EXPECT_EQ(Bytes(withTags.begin() + kKuvHeaderBytes,
                  withTags.begin() + kKuvHeaderBytes + std::ptrdiff_t(record.size())),
            record);
  // Past it, the plain format's blocks byte for byte.
  EXPECT_EQ(Blocks(withTags, kKuvHeaderBytes + record.size()), Blocks(Kuv(dir, plain, false, true)));
}

TEST(KuvTagsTest, TheChecksumCoversTheTagRecord) {
  for (const bool checksums : {true, false}) {
    SCOPED_TRACE(checksums ? "with checksums" : "without checksums");
    test::TempDir dir;
    Bytes kuv = Kuv(dir, TaggedWav(2, kSongTags), checksums, true);
    const auto intact = test::ReadStream(dir.Write("intact.kuv", kuv));
    // The first text's first letter, "Song" becoming "Wong".
    const std::size_t text = kKuvHeaderBytes + (checksums ? kIntegrityRecordBytes : 0) + 4 + 13 + 6;
    // The offset counts the header, the integrity record when checksums are on, the record's
    // 4-byte head, the payload's 13-byte head and the first entry's 6 bytes of id and length. The
    // assertion checks that layout before the byte is changed.
    ASSERT_EQ(kuv[text], 'S');
    kuv[text] = 'W';
    const auto r = test::ReadStream(dir.Write("flipped.kuv", kuv));
    ASSERT_EQ(r.blockErr, 0);
    // The change is seen only with checksums, as one damaged block. Either way reading goes on,
    // the changed text is reported and the samples still match.
    EXPECT_EQ(r.info.DamagedBlocks, checksums ? 1 : 0);
    EXPECT_EQ(r.info.Tags[0].text, "Wong");
    EXPECT_TRUE(r.samples == intact.samples);
  }
}

TEST(KuvTagsTest, AnEntryRunningPastItsRecordEndsTheTags) {
  test::TempDir dir;
  Bytes kuv = Kuv(dir, TaggedWav(2, kSongTags), false, true);
  // The last entry's length, one more than its record holds.
  std::size_t at = kKuvHeaderBytes + 4 + 13;
  // Starting at the first entry, each pass skips 6 bytes plus the entry's little-endian length, so
  // three passes reach the fourth entry.
  for (int i = 0; i < 3; ++i) at += 6 + LoadLE16(&kuv[at + 4]);
  ASSERT_EQ(std::string(&kuv[at], &kuv[at + 4]), "IXYZ");
  // The entry now claims one byte more than is left in its record. The reader must drop it and
  // keep the three entries before it.
  StoreLE16(&kuv[at + 4], std::uint16_t(LoadLE16(&kuv[at + 4]) + 1));
  const auto r = test::ReadStream(dir.Write("long.kuv", kuv));
  ASSERT_EQ(r.blockErr, 0);
  EXPECT_EQ(r.info.Tags, std::vector<SoundTag>(kSongTags.begin(), kSongTags.begin() + 3));
}

TEST(KuvTagsTest, TagsTheRecordCannotHoldAreLeftOutAndSaidTheOthersKept) {
  // big alone passes the 65535-byte limit. Two halves of 40000 cannot both fit, so the second of
  // them is dropped while IART, between them, stays.
  const std::string big(70000, 'x'), half(40000, 'h');
  std::vector<SoundTag> many;
  // 13 + 59 × 1106 = 65267 bytes fits within 65535, but a 60th entry would make 66373, so the last
  // five are left out.
  for (int i = 0; i < 64; ++i) many.push_back({"ICMT", std::string(1100, char('a' + i % 26))});
  // 13 bytes of record, then 1106 for each: 59 fit.
  const struct {
    const char* name;
    std::vector<SoundTag> tags;
    std::vector<std::size_t> leftOut;  // their places
  } cases[] = {
      {"one text too long for any record", {{"INAM", "Song"}, {"ICMT", big}, {"IART", "Band"}}, {1}},
      {"two texts that do not fit together", {{"ICMT", half}, {"IART", "Band"}, {"ICMT", half}}, {2}},
      {"many texts", many, {59, 60, 61, 62, 63}},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string in = dir.Write("in.wav", TaggedWav(2, c.tags));
    const auto result = test::Convert(in, dir.Path("out.kuv"));
    ASSERT_EQ(result.err, 0) << c.name;
    std::vector<SoundTag> kept, left;
    // Splits the tags by index: those listed in leftOut must appear in tagsLeftOut, in order, and
    // the rest must be in the file.
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      (std::find(c.leftOut.begin(), c.leftOut.end(), i) == c.leftOut.end() ? kept : left)
          .push_back(c.tags[i]);
    }
    EXPECT_EQ(result.tagsLeftOut, left) << c.name;
    const auto r = test::ReadStream(dir.Path("out.kuv"));
    EXPECT_EQ(r.info.Tags, kept) << c.name;
    EXPECT_EQ(r.info.DamagedBlocks, 0) << c.name;
    // 10000 frames make three blocks, all expected to be checked, so the default conversion writes
    // checksums. Dropping tags must not damage any block.
    EXPECT_EQ(r.info.CheckedBlocks, 3) << c.name;
  }
  // The message for a dropped tag gives its id and the length of its text, 70000.
  EXPECT_EQ(TagLeftOutText({"ICMT", big}),
            "tag ICMT of 70000 bytes left out: a KUV file's tags take at most 65535 bytes in all");
}

}  // namespace
}  // namespace vz
