// The conversion and playback workers on real files: names and safe
// replacement, the save dialog, monitoring and its take-over by a playback,
// Stop, Loop and quitting, and one report per failed file.
#include "engine/workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "codec/kuv_blocks.h"
#include "engine/file_queues.h"
#include "engine/wave_output.h"
#include "platform/run_flags.h"
#include "sound/byte_order.h"
#include "support/conversion_helpers.h"
#include "support/engine_fixture.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/sleeping_threads.h"

namespace vz {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

class WorkersTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetOutputFolder(dir.Path("out/").string());
  }
  // Everything plays at once from here on.
  void FreeRunning() {
    window->DeliverNoticesAtOnce();
    device->PlayInstantlyFromNow();
  }
  std::vector<std::string> Shown(ControlId id) const {
    std::vector<std::string> names;
    for (const std::string& t : window->Texts(id)) {
      if (!t.ends_with("/")) names.push_back(fs::path(t).filename().string());
    }
    return names;
  }
  test::TempDir dir;
};

std::string Oops(OSErr code) {
  return ErrorReportText(code);
}

Bytes Masked(Bytes samples, int lossBits) {
  const std::uint16_t mask = static_cast<std::uint16_t>(0xFFFF << lossBits);
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    samples[i] &= static_cast<std::uint8_t>(mask);
    samples[i + 1] &= static_cast<std::uint8_t>(mask >> 8);
  }
  return samples;
}

TEST_F(WorkersTest, ConvertingAgainNumbersTheOutputAndNeverTouchesTheFirst) {
  FreeRunning();
  const std::string song = test::WriteSong(dir, "song.wav");
  for (int i = 0; i < 3; ++i) EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  for (const char* name : {"song.kuv", "song1.kuv", "song2.kuv"}) {
    EXPECT_EQ(test::ReadStream(dir.Path("out/" + std::string(name))).headerErr, 0) << name;
  }
  EXPECT_EQ(Shown(kOutName), (std::vector<std::string>{"song.kuv", "song1.kuv", "song2.kuv"}));
  EXPECT_EQ(window->Refills(), 0);  // the outputs are not in the browser's folder
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WorkersTest, ThePanelShowsTheFileInProgressWithItsTypeLabelAndTime) {
  FreeRunning();
  cpref.kuvprec = 12;
  const std::string song = test::WriteSong(dir, "song.wav", 4000, 2);
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  const auto converting = window->Drawn();
  // The output's lines: the precision kept, and the input's size until the
  // first block is out; the label right-aligned on the 200-pixel panel.
  const std::vector<std::string> lines = {"16,1:song", "16,14:12 bit 8.0 KHz Stereo",
                                          "16,28:0.50 Sec, 16.0 KB", "136,1:[wav->kuv]",
                                          "16,43:0.50"};
  for (const std::string& line : lines) {
    EXPECT_NE(std::find(converting.begin(), converting.end(), line), converting.end()) << line;
  }
  window->ClearDrawn();
  cpref.kuvprec = 16;
  EnQFile(dir.Path("out/song.kuv").string(), 0, 0, 0);
  ASSERT_TRUE(WorkersEnd());
  const auto playing = window->Drawn();
  EXPECT_NE(std::find(playing.begin(), playing.end(), "136,1:[kuv File]"), playing.end());
  EXPECT_EQ(playing.back(), "16,43:0.50");  // the last block read out
  EXPECT_GE(window->Invalidations(), 2);    // each worker clears the panel after its file
}

TEST_F(WorkersTest, AConfirmedExistingNameIsReplacedOnlyByTheCompleteOutput) {
  FreeRunning();
  goprompt = 1;
  const std::string song = test::WriteSong(dir, "song.wav");
  fs::create_directory(dir.Path("out"));
  const std::string old = dir.Write("out/song.kuv", Bytes(10, 'x'));
  window->AnswerSaveDialogWith([&](std::string* path) -> std::int16_t {
    EXPECT_EQ(*path, old);
    return 0;  // the dialog asked, and the user said replace
  });
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Shown(kOutName), (std::vector<std::string>{"song1.kuv"}));
  EXPECT_FALSE(fs::exists(dir.Path("out/song1.kuv")));
  const auto r = test::ReadStream(old);
  ASSERT_EQ(r.headerErr, 0);
  EXPECT_EQ(r.info.FramesInSound, 4000);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WorkersTest, TheSaveDialogChoosesNameFolderAndTypeOrSkipsTheFile) {
  FreeRunning();
  goprompt = 1;
  const std::string song = test::WriteSong(dir, "song.wav");
  struct Case {
    std::int16_t code;
    const char* chosen;
    bool written;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {0, "elsewhere/x.wav", true, {}},  // an uncompressed copy, in a folder made for it
      {-1, "", false, {}},               // cancelled: nothing, silently
      {12, "", false, {Oops(12)}},       // the dialog failed: one report
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string chosen = c.written ? dir.Path(c.chosen).string() : "";
    window->AnswerSaveDialog(c.code, chosen);
    EnQFile(song, 0, 0, 1);
    ASSERT_TRUE(WorkersEnd());
    EXPECT_EQ(Reports(), c.reports);
    EXPECT_EQ(window->Text(kConvertButton), "Convert");
    if (c.written) {
      const auto r = test::ReadStream(chosen);
      ASSERT_EQ(r.headerErr, 0);
      EXPECT_EQ(r.info.FileType, kTypeWAV);
      EXPECT_EQ(OutputFolder(), dir.Path("elsewhere/").string());
      window->AnswerSaveDialog(0);
    }
  }
  EXPECT_EQ(window->Offers().front(), dir.Path("out/song.kuv").string());
}

TEST_F(WorkersTest, AFailedFileIsReportedOnceAndLeavesTheQueueEvenWithLoopOn) {
  FreeRunning();
  const std::string a = test::WriteSong(dir, "a.wav");
  const std::string missing = dir.Path("missing.wav").string();
  const std::string b = test::WriteSong(dir, "b.wav");
  TotalNumOfFiles = 3;  // one drop, so the plays queue behind each other
  for (int convert : {1, 0}) {
    for (const std::string& f : {a, missing, b}) EnQFile(f, 0, 0, convert);
  }
  TotalNumOfFiles = 0;
  ASSERT_TRUE(WorkersEnd());
  const std::string gone = FileErrorReportText(kFileNotFound, missing, "No such file or directory");
  EXPECT_EQ(Reports(), (std::vector<std::string>{gone, gone}));
  EXPECT_TRUE(fs::exists(dir.Path("out/a.kuv")));
  EXPECT_TRUE(fs::exists(dir.Path("out/b.kuv")));
  EXPECT_EQ(Shown(kPlayName), (std::vector<std::string>{"a.wav", "missing.wav", "b.wav"}));

  gLoop = 1;
  EnQFile(missing, 0, 0, 1);
  EnQFile(missing, 0, 0, 0);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Reports().size(), 4u);
  EXPECT_EQ(InFiles() + InPlays(), 0);
}

TEST_F(WorkersTest, MonitorPlaysEachBlockWithTheBitsTheCoderDrops) {
  FreeRunning();
  gPlay = 1;
  cpref.kuvprec = 10;
  Bytes samples;
  const std::string song = test::WriteSong(dir, "song.wav", 4000, 2, &samples);
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(device->Played() == Masked(samples, 6));
  ASSERT_EQ(device->Openings().size(), 1u);
  EXPECT_EQ(device->Openings()[0].format.channels, 2);
  EXPECT_FALSE(device->IsOpen());  // drained and closed at the end of the file
  EXPECT_EQ(test::ReadStream(dir.Path("out/song.kuv")).info.sd.sampleSize, 10);

  gPlay = 0;
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(device->Openings().size(), 1u);
}

TEST_F(WorkersTest, APlaybackSilencesTheMonitorAtOnceAndTheMonitorResumesAfterIt) {
  gPlay = 1;
  goprompt = 1;
  const std::string longSong = test::WriteSong(dir, "long.wav", 80000, 1);
  const std::string next = test::WriteSong(dir, "next.wav", 4000, 1);
  Bytes played;
  const std::string stereo = test::WriteSong(dir, "stereo.wav", 4000, 2, &played);
  // The second conversion's dialog is answered only once the playback is
  // over, so that conversion runs after it.
  int asked = 0;
  window->AnswerSaveDialogWith([&](std::string*) -> std::int16_t {
    if (++asked == 2) {
      device->PlayInstantlyFromNow();
      EXPECT_TRUE(window->WaitForText(kPlayName, dir.Path("").string()));
    }
    return 0;
  });
  window->DeliverNoticesAtOnce();
  EnQFile(longSong, 0, 0, 1);
  EnQFile(next, 0, 0, 1);
  ASSERT_TRUE(device->WaitForWrites(3));  // the monitor waits for a buffer
  EnQFile(stereo, 0, 0, 0);
  ASSERT_TRUE(WorkersEnd());
  const auto openings = device->Openings();
  ASSERT_GE(openings.size(), 3u);
  EXPECT_EQ(openings[0].format.channels, 1);      // the monitor
  EXPECT_EQ(openings[1].format.channels, 2);      // the playback took over
  EXPECT_EQ(openings.back().format.channels, 1);  // the monitor again
  EXPECT_GE(device->Resets(), 1);
  EXPECT_TRUE(Reports().empty());
  // The playback was heard whole, and the conversion went on unheard.
  const Bytes all = device->Played();
  EXPECT_NE(std::search(all.begin(), all.end(), played.begin(), played.end()), all.end());
  EXPECT_EQ(test::ReadStream(dir.Path("out/long.kuv")).info.FramesInSound, 80000);
}

// The conversion's end waits for the monitor's last buffers to be played;
// a playback that starts meanwhile opens the device for itself, and the
// monitor's end must not close it under the playback.
TEST_F(WorkersTest, APlaybackQueuedWhileTheMonitorDrainsIsHeardWholeWithOneOpening) {
  gPlay = 1;
  window->DeliverNoticesAtOnce();
  const std::string song = test::WriteSong(dir, "song.wav", 4000, 1);
  Bytes samples;
  const std::string stereo = test::WriteSong(dir, "stereo.wav", 4000, 2, &samples);
  EnQFile(song, 0, 0, 1);
  // Three of the five blocks fill the ring; each one handed back lets one
  // more out.
  ASSERT_TRUE(device->WaitForWrites(3));
  device->Release(1);
  ASSERT_TRUE(device->WaitForWrites(4));
  device->Release(1);
  ASSERT_TRUE(device->WaitForWrites(5));
  // The conversion is done with its blocks and waits for the monitor's
  // three buffers, which are still out when the playback opens.
  ASSERT_TRUE(Eventually([] { return gConvertingNow.load() == 0; }));
  EnQFile(stereo, 0, 0, 0);
  ASSERT_TRUE(device->WaitForOpens(2));
  device->PlayInstantlyFromNow();
  ASSERT_TRUE(WorkersEnd());
  const auto openings = device->Openings();
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_EQ(openings[0].format.channels, 1);  // the monitor
  EXPECT_EQ(openings[1].format.channels, 2);  // the playback, once
  EXPECT_TRUE(device->PlayedTo(openings[1].generation) == samples);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WorkersTest, StopEndsTheFilePlayingAndTheNextOneStartsAtOnce) {
  gRButDown = 1;
  Bytes bSamples;
  EnQFile(test::WriteSong(dir, "a.wav", 40000), 0, 0, 0);
  EnQFile(test::WriteSong(dir, "b.wav", 4000, 1, &bSamples), 0, 0, 0);
  ASSERT_TRUE(device->WaitForWrites(3));
  EXPECT_EQ(window->Text(kPlayButton), "Play [2]");
  RaiseFlag(gCancel);  // Stop
  ASSERT_TRUE(window->WaitForText(kPlayName, dir.Path("b.wav").string()));
  FreeRunning();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Shown(kPlayName), (std::vector<std::string>{"a.wav", "b.wav"}));
  const Bytes all = device->Played();
  ASSERT_GE(all.size(), bSamples.size());
  EXPECT_TRUE(std::equal(bSamples.begin(), bSamples.end(), all.end() - bSamples.size()));
  EXPECT_EQ(window->Text(kPlayButton), "Play");
}

// A single play request replaces a file that is waiting for the device,
// though the device hands nothing back meanwhile.
TEST_F(WorkersTest, APlayRequestReplacesAFileWaitingForTheDevice) {
  Bytes bSamples;
  const std::string b = test::WriteSong(dir, "b.wav", 4000, 1, &bSamples);
  EnQFile(test::WriteSong(dir, "a.wav", 40000), 0, 0, 0);
  ASSERT_TRUE(device->WaitForWrites(3));
  ASSERT_TRUE(test::OtherThreadsSleep());  // the fourth block waits for a buffer
  EnQFile(b, 0, 0, 0);
  ASSERT_TRUE(device->WaitForOpens(2));
  FreeRunning();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Shown(kPlayName), (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_TRUE(device->PlayedTo(device->Openings().back().generation) == bSamples);
}

TEST_F(WorkersTest, LoopPlaysAFileAgainUntilStop) {
  FreeRunning();
  gLoop = 1;
  Bytes samples;
  EnQFile(test::WriteSong(dir, "a.wav", 4000, 1, &samples), 0, 0, 0);
  const int blocks = 4000 / 800;
  ASSERT_TRUE(device->WaitForWrites(2 * blocks + 1));
  RaiseFlag(gCancel);
  ASSERT_TRUE(WorkersEnd());
  const Bytes all = device->Played();
  ASSERT_GE(all.size(), 2 * samples.size());
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), all.begin() + samples.size()));
  EXPECT_TRUE(Reports().empty());
}

// Stop (Abort) may come at any point of a looping file's cycle: while a
// block plays (converts), as the file ends and Loop keeps it, or as it
// starts again. Every one ends the loop.
TEST_F(WorkersTest, StopOrAbortDuringLoopIsNeverLost) {
  FreeRunning();
  gLoop = 1;
  const std::string song = test::WriteSong(dir, "a.wav", 800);  // one block
  std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> microseconds(0, 1000);
  for (int convert : {0, 1}) {
    std::atomic<int>& stop = convert ? gCancelComp : gCancel;
    for (int i = 0; i < 200; ++i) {
      EnQFile(song, 0, 0, convert);
      std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
      RaiseFlag(stop);
      ASSERT_TRUE(WorkersEnd()) << (convert ? "Abort" : "Stop") << " of try " << i << " was lost";
      EXPECT_EQ(InPlays() + InFiles(), 0);
      fs::remove_all(dir.Path("out"));
    }
  }
  EXPECT_TRUE(Reports().empty());
}

// Stop is for what plays. Pressed while nothing does, it is forgotten: the
// monitor of the next conversion waits for the device as always, and the
// next file plays to its end.
TEST_F(WorkersTest, AStopWithNothingPlayingIsForgotten) {
  window->DeliverNoticesAtOnce();
  RaiseFlag(gCancel);
  gPlay = 1;
  Bytes samples;
  const int blocks = 10;
  const std::string song = test::WriteSong(dir, "song.wav", blocks * 800, 1, &samples);
  EnQFile(song, 0, 0, 1);
  // As a device plays: each buffer comes back a while after the ring is
  // full (a block's coding takes far less), so the monitor must wait.
  for (int written = 3; written < blocks; ++written) {
    ASSERT_TRUE(device->WaitForWrites(written));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    device->Release(1);
  }
  device->PlayInstantlyFromNow();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(device->Played() == samples);

  RaiseFlag(gCancel);
  EnQFile(song, 0, 0, 0);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(device->PlayedTo(device->Openings().back().generation) == samples);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WorkersTest, LoopConvertsAFileAgainUntilAbort) {
  FreeRunning();
  gLoop = 1;
  const std::string song = test::WriteSong(dir, "song.wav");
  // Abort Conversion as the third output is named.
  const std::string third = dir.Path("out/song2.kuv").string();
  window->WatchTexts([&](ControlId id, const std::string& text) {
    if (id == kOutName && text == third) RaiseFlag(gCancelComp);
  });
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Shown(kOutName), (std::vector<std::string>{"song.kuv", "song1.kuv", "song2.kuv"}));
  const struct {
    const char* name;
    std::int32_t frames;
  } outputs[] = {{"song.kuv", 4000}, {"song1.kuv", 4000}, {"song2.kuv", 800}};
  for (const auto& o : outputs) {
    const auto r = test::ReadStream(dir.Path("out/" + std::string(o.name)));
    EXPECT_EQ(r.headerErr, 0) << o.name;
    EXPECT_EQ(r.info.FramesInSound, o.frames) << o.name;  // the third ends at its first block
  }
  EXPECT_TRUE(Reports().empty());
}

// The verifying decode of each written block waits while a file plays or
// waits to play, so that it never delays a playback; then it runs again.
TEST_F(WorkersTest, VerificationPausesWhileAFileWaitsToPlay) {
  gCodedRecordHook = test::FaultyCoder;  // what only the verifying decode finds
  window->DeliverNoticesAtOnce();
  const std::string song = test::WriteSong(dir, "song.wav");
  EnQFile(test::WriteSong(dir, "long.wav", 40000), 0, 0, 0);
  ASSERT_TRUE(device->WaitForWrites(3));  // the playback waits for a buffer
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(window->WaitForText(kOutName, OutputFolder()));  // converted meanwhile
  EXPECT_TRUE(Reports().empty());
  RaiseFlag(gCancel);
  FreeRunning();
  ASSERT_TRUE(WorkersEnd());

  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           FileErrorReportText(kBadCompressedRecord, song,
                                               "5 damaged blocks, the first at 0.00; " +
                                                   dir.Path("out/song1.kuv").string() + " kept")}));
}

// Releasing Monitor while blocks are out lets the device go once they are
// heard; pressing it again as the device closes opens it anew for the rest.
TEST_F(WorkersTest, MonitorReleasedMidFileClosesTheDevice) {
  window->DeliverNoticesAtOnce();
  gPlay = 1;
  Bytes samples;
  const std::string song = test::WriteSong(dir, "song.wav", 8000, 1, &samples);
  EnQFile(song, 0, 0, 1);
  ASSERT_TRUE(device->WaitForWrites(3));  // the fourth waits for a buffer
  gPlay = 0;
  device->WhenClosed([] { gPlay = 1; });
  device->PlayInstantlyFromNow();
  ASSERT_TRUE(WorkersEnd());
  const auto openings = device->Openings();
  ASSERT_EQ(openings.size(), 2u);
  const Bytes rest = device->PlayedTo(openings[1].generation);
  ASSERT_FALSE(rest.empty());
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), samples.end() - std::ptrdiff_t(rest.size())));
  EXPECT_FALSE(device->IsOpen());
}

TEST_F(WorkersTest, QuittingEndsBothWorkersAndLeavesAWellFormedOutput) {
  gPlay = 1;
  gRButDown = 1;
  const std::string longSong = test::WriteSong(dir, "long.wav", 80000, 1);
  EnQFile(longSong, 0, 0, 1);
  EnQFile(longSong, 0, 0, 1);
  ASSERT_TRUE(device->WaitForWrites(3));  // the monitor holds the conversion
  EnQFile(longSong, 0, 0, 0);
  EnQFile(longSong, 0, 0, 0);
  // As closing the window does: no notice is delivered any more.
  RaiseFlag(gQuit);
  RaiseFlag(gCancel);
  RaiseFlag(gCancelComp);
  CloseWaveOut();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(InFiles() + InPlays(), 0);
  EXPECT_TRUE(Reports().empty());
  // Whatever was written, finished or cut short, describes what it holds.
  int outputs = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path("out"))) {
    SCOPED_TRACE(entry.path().string());
    const auto r = test::ReadStream(entry.path().string());
    ASSERT_EQ(r.headerErr, 0);
    EXPECT_EQ(r.blockErr, 0);
    EXPECT_EQ(std::int64_t(r.samples.size()), std::int64_t(r.info.FramesInSound) * 2);
    ++outputs;
  }
  EXPECT_GE(outputs, 1);
}

TEST_F(WorkersTest, ADamagedKuvPlaysOnMutedAndIsReportedOnceAtItsEnd) {
  FreeRunning();
  // A KUV in the plain format whose first block's only record cannot be
  // decoded.
  const std::string song = test::WriteSong(dir, "s.wav", 1000, 1);
  ASSERT_EQ(test::Convert(song, dir.Path("s.kuv").string(), 16, {}, false, false).err, 0);
  Bytes kuv = test::ReadFileBytes(dir.Path("s.kuv"));
  const std::size_t secondBlock = 54 + 4 + LoadBE16(&kuv[56]);
  const Bytes record = {0x00, 0x12, 0x00, 0x02, 0x80, 0xF8};
  kuv.erase(kuv.begin() + 54, kuv.begin() + std::ptrdiff_t(secondBlock));
  kuv.insert(kuv.begin() + 54, record.begin(), record.end());
  const std::string damaged = dir.Write("damaged.kuv", kuv);
  EnQFile(damaged, 0, 0, 0);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Reports(), (std::vector<std::string>{FileErrorReportText(
                           kBadCompressedRecord, damaged,
                           "2 damaged blocks, the first at 0.00, played as silence")}));
  EXPECT_EQ(device->Played().size(), 2000u);  // both blocks went out

  // Converted, it is written as far as it can be and reported once.
  EnQFile(damaged, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports().back(),
            FileErrorReportText(kBadCompressedRecord, damaged,
                                "2 damaged blocks, the first at 0.00; " +
                                    dir.Path("out/damaged.wav").string() + " kept"));
  EXPECT_EQ(test::ReadStream(dir.Path("out/damaged.wav")).info.FramesInSound, 1000);
}

// Hundreds of queue operations from this thread while both workers run on
// real files: the thread sanitizer build checks that it stays clean.
TEST_F(WorkersTest, QueueOperationsWhileBothWorkersRunStayConsistent) {
  FreeRunning();
  gPlay = 1;
  const std::string a = test::WriteSong(dir, "a.wav", 2000, 2);
  const std::string b = test::WriteSong(dir, "b.wav", 1000, 1);
  for (int i = 0; i < 300; ++i) {
    gRButDown = i % 3 == 0;
    EnQFile(i % 2 ? a : b, i, i, i % 5 == 0);
    if (i % 7 == 0) SetInPlays();
    if (i % 50 == 0) RaiseFlag(gCancel);
  }
  gRButDown = 0;
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(InFiles(), 0);
  EXPECT_EQ(InPlays(), 0);
  EXPECT_EQ(window->Text(kPlayButton), "Play");
  EXPECT_EQ(window->Text(kConvertButton), "Convert");
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace vz
