// A file the workers cannot play or convert is reported once, in a box that
// keeps the code and its message and adds the file's name and the cause in
// the words the kuv tool uses.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/kuv_blocks.h"
#include "engine/conversion.h"
#include "engine/file_queues.h"
#include "sound/errors.h"
#include "support/conversion_helpers.h"
#include "support/engine_fixture.h"
#include "support/sound_files.h"

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Fixture that sends converted files to an "out/" folder in a temporary directory, delivers window
// notices at once and lets the device play instantly, so queued files run to the end without the
// test pumping anything.
class FailureReportsTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetOutputFolder(dir.Path("out/").string());
    window->DeliverNoticesAtOnce();
    device->PlayInstantlyFromNow();
  }
  test::TempDir dir;
};

TEST_F(FailureReportsTest, TheBoxNamesTheFileAndSaysWhyInWords) {
  const std::string floatWav =
      dir.Write("float.wav", test::RiffWave(test::Cat({test::FmtChunk(3, 1, 44100, 32),
                                                       test::RiffChunk("data", Bytes(4000, 0))})));
  // A folder named like a WAV: opening it succeeds, but it holds nothing to read.
  fs::create_directory(dir.Path("live.wav"));
  const struct {
    std::string file;
    OSErr code;
    std::string cause;
  } cases[] = {
      {dir.Path("missing.wav").string(), kFileNotFound, "No such file or directory"},
      {floatWav, kUnsupportedFileType,
       "32-bit floating-point WAV: vezazi reads 8- and 16-bit PCM WAV, 1-16 bit AIFF and KUV"},
      // A folder opens for reading, and would read as "End of File".
      {dir.Path("live.wav").string(), kFileNotFound, "is a folder"},
  };
  // Each case runs twice, played (0) and converted (1), and each run must add exactly one report.
  for (const auto& c : cases) {
    for (int convert : {0, 1}) {
      SCOPED_TRACE(c.file + (convert ? " converted" : " played"));
      // Reports build up across iterations, so each run is checked against the count taken before
      // it.
      const std::size_t before = Reports().size();
      EnQFile(c.file, 0, 0, convert);
      ASSERT_TRUE(WorkersEnd());
      ASSERT_EQ(Reports().size(), before + 1);
      // Layout: the code line, the message for that code, then path and cause, e.g. "Sorry, error
      // # <code> occurred.\n<message>\n<path>: is a folder".
      EXPECT_EQ(Reports().back(), "Sorry, error # " + std::to_string(c.code) + " occurred.\n" +
                                      ErrorMessage(c.code) + "\n" + c.file + ": " + c.cause);
    }
  }
  // The failed conversion of the float file leaves no output behind.
  EXPECT_FALSE(fs::exists(dir.Path("out/float.kuv")));
}

TEST_F(FailureReportsTest, AnIncompleteKuvIsPlayedAsFarAsItIsWholeAndSaidSo) {
  const std::string song = test::WriteSong(dir, "song.wav", 4000, 1);
  // A whole KUV of the 4000-frame song, written next to it so that it can be cut.
  ASSERT_EQ(test::Convert(song, dir.Path("song.kuv").string(), 16, {}, false, false).err, 0);
  Bytes kuv = test::ReadFileBytes(dir.Path("song.kuv"));
  kuv.resize(kuv.size() * 2 / 3);  // cut short, as a copy taken while it was written
  const std::string cut = dir.Write("cut.kuv", kuv);
  EnQFile(cut, 0, 0, 0);
  ASSERT_TRUE(WorkersEnd());
  ASSERT_EQ(Reports().size(), 1u);
  // Two bytes per 16-bit mono frame; the played frames are what the whole blocks held, and the
  // report must give that same count.
  const std::size_t frames = device->Played().size() / 2;
  EXPECT_GT(frames, 0u);
  EXPECT_EQ(
      Reports()[0],
      FileErrorReportText(kIncompleteFile, cut,
                          "incomplete (still being written, or cut short): the " +
                              std::to_string(frames) + " frames of its whole blocks were played"));
}

TEST_F(FailureReportsTest, AWrongBlockFoundByTheVerifyingDecodeIsPlacedInTime) {
  gCodedRecordHook = test::FaultyCoder;  // what only the verifying decode finds
  const std::string song = test::WriteSong(dir, "song.wav", 800, 1);  // one block
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  // The single report places the damaged block at 0.00 and names the output file, which stays in
  // place.
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{FileErrorReportText(
                kBadCompressedRecord, song,
                "1 damaged block, at 0.00; " + dir.Path("out/song.kuv").string() + " kept")}));
}

TEST_F(FailureReportsTest, TagsAConversionLeavesOutAreSaidAndTheFileIsKept) {
  // A 70000-character comment, long enough for the conversion to leave ICMT out while INAM goes
  // through.
  const std::string comment(70000, 'c');
  const std::string song = dir.Write(
      "song.wav",
      test::RiffWave(test::Cat(
          {test::FmtChunk(1, 1, 8000, 16),
           test::InfoList(test::Cat({test::RiffChunk("INAM", test::Text("Song")),
                                     test::RiffChunk("ICMT", Bytes(comment.begin(), comment.end()))})),
           test::RiffChunk("data", Bytes(1600, 0))})));
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  // The only report is a plain line with the file name and the left-out tag, not an error box with
  // a code.
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{song + ": " + TagLeftOutText({"ICMT", comment}) + "\n"}));
  // Leaving a tag out does not fail the conversion.
  EXPECT_TRUE(fs::exists(dir.Path("out/song.kuv")));
}

}  // namespace
}  // namespace vz
