// The file queues: order, replacement, captions and counters, the folders
// of the latest requests, and exactly one worker per busy queue.
#include "engine/file_queues.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/detached_thread.h"
#include "platform/run_flags.h"
#include "support/engine_fixture.h"

namespace vz {
namespace {

using test::Bytes;

class FileQueuesTest : public test::EngineTest {
 protected:
  // Lets the device play everything to the end and waits for the workers.
  void PlayOut() {
    window->DeliverNoticesAtOnce();
    device->PlayInstantlyFromNow();
    ASSERT_TRUE(WorkersEnd());
  }
  std::vector<std::string> PlayedNames() const {
    std::vector<std::string> names;
    for (const std::string& t : window->Texts(kPlayName)) {
      if (t.ends_with(".wav")) names.push_back(t.substr(t.rfind('/') + 1));
    }
    return names;
  }
  test::TempDir dir;
};

TEST_F(FileQueuesTest, APlayRequestReplacesThePlayingFileAndTheCaptionStaysPlay) {
  const std::string a = test::WriteSong(dir, "a.wav");
  Bytes bSamples;
  const std::string b = test::WriteSong(dir, "bb.wav", 4000, 1, &bSamples);
  EnQFile(a, 0, 0, 0);
  ASSERT_TRUE(device->WaitForWrites(3));  // a plays and waits for a buffer
  EnQFile(b, 0, 0, 0);
  PlayOut();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"a.wav", "bb.wav"}));
  for (const std::string& caption : window->Texts(kPlayButton)) EXPECT_EQ(caption, "Play");
  // b was heard whole, after the part of a that had gone out.
  const Bytes played = device->Played();
  ASSERT_GE(played.size(), bSamples.size());
  EXPECT_TRUE(std::equal(bSamples.begin(), bSamples.end(), played.end() - bSamples.size()));
  EXPECT_EQ(window->Text(kPlayName), dir.Path("").string());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(FileQueuesTest, HeldRightButtonsAndDropsOfSeveralFilesQueueBehindThePlayingOne) {
  const std::string a = test::WriteSong(dir, "a.wav");
  EnQFile(a, 0, 0, 0);
  ASSERT_TRUE(device->WaitForWrites(1));
  gRButDown = 1;
  EnQFile(test::WriteSong(dir, "b.wav"), 0, 0, 0);
  EXPECT_EQ(window->Text(kPlayButton), "Play [2]");
  gRButDown = 0;
  TotalNumOfFiles = 3;
  for (const char* name : {"c.wav", "d.wav", "e.wav"}) {
    EnQFile(test::WriteSong(dir, name), 30, 70, 0);
  }
  TotalNumOfFiles = 0;
  EXPECT_EQ(window->Text(kPlayButton), "Play [5]");
  EXPECT_EQ(InPlays(), 5);
  PlayOut();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}));
  const auto captions = window->Texts(kPlayButton);
  EXPECT_EQ(captions.back(), "Play");
  EXPECT_EQ(InPlays(), 0);
  EXPECT_EQ(FirstPlay(), nullptr);

  // The counter never drifts: after running empty, two again read Play [2].
  device->HoldFromNow();
  gRButDown = 1;
  EnQFile(a, 0, 0, 0);
  EnQFile(a, 0, 0, 0);
  EXPECT_EQ(window->Text(kPlayButton), "Play [2]");
  PlayOut();
  EXPECT_EQ(window->Text(kPlayButton), "Play");
}

TEST_F(FileQueuesTest, ConvertRequestsCountFromOneAndNeverInterruptAConversion) {
  PlayInstantly();
  window->DeliverNoticesAtOnce();
  SetOutputFolder(dir.Path("out/").string());
  // The first conversion waits in its save dialog until the second request
  // has been counted.
  goprompt = 1;
  window->AnswerSaveDialogWith([&](std::string*) -> std::int16_t {
    EXPECT_TRUE(window->WaitForText(kConvertButton, "Conv [2]"));
    return 0;
  });
  const std::string a = test::WriteSong(dir, "a.wav", 40000);
  const std::string b = test::WriteSong(dir, "b.wav");
  EnQFile(a, 0, 0, 1);
  EnQFile(b, 0, 0, 1);
  ASSERT_TRUE(WorkersEnd());
  const auto captions = window->Texts(kConvertButton);
  ASSERT_GE(captions.size(), 4u);
  EXPECT_EQ(captions[0], "Conv [1]");
  EXPECT_EQ(captions[1], "Conv [2]");
  EXPECT_EQ(captions.back(), "Convert");
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/a.kuv")));
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/b.kuv")));
  EXPECT_EQ(window->Text(kInName), dir.Path("").string());
  EXPECT_EQ(window->Text(kOutName), dir.Path("out/").string());
  EXPECT_EQ(InputFolder(), dir.Path("").string());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(FileQueuesTest, AFileDeepInFoldersPlaysAndConvertsWhateverItsPathsLength) {
  // Paths of several hundred characters are ordinary here.
  std::filesystem::path deep = dir.Path("");
  for (int i = 0; i < 5; ++i) deep /= std::string(60, char('a' + i));
  std::filesystem::create_directories(deep);
  Bytes samples;
  const std::string song = test::WriteSong(dir, "song.wav", 4000, 1, &samples);
  const std::string far = (deep / "song.wav").string();
  ASSERT_GT(far.size(), 300u);
  std::filesystem::rename(song, far);
  SetOutputFolder((deep / "out/").string());
  EnQFile(far, 0, 0, 0);
  EnQFile(far, 0, 0, 1);
  PlayOut();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
  EXPECT_EQ(device->Played(), samples);
  EXPECT_EQ(PlayFolder(), deep.string() + "/");
  EXPECT_TRUE(std::filesystem::exists(deep / "out" / "song.kuv"));
}

TEST_F(FileQueuesTest, AWorkerThatCannotStartIsReportedAndTheNextRequestStartsOne) {
  PlayInstantly();
  window->DeliverNoticesAtOnce();
  SetOutputFolder(dir.Path("out/").string());
  const std::string song = test::WriteSong(dir, "song.wav");
  struct Case {
    int convert;
    const char* refusal;
    ControlId button;
    const char* caption;
  };
  std::vector<std::string> reports;
  for (const Case& c : {Case{0, "Cannot start playing ", kPlayButton, "Play"},
                        Case{1, "Cannot start converting ", kConvertButton, "Convert"}}) {
    SCOPED_TRACE(c.refusal);
    // As a system out of threads refuses one.
    InstallThreadStarter([](std::function<void()>) {
      return std::make_error_code(std::errc::resource_unavailable_try_again);
    });
    EnQFile(song, 0, 0, c.convert);
    InstallThreadStarter({});
    reports.push_back(c.refusal + song + ": Resource temporarily unavailable");
    EXPECT_EQ(Reports(), reports);
    EXPECT_EQ(InPlays() + InFiles(), 0);
    EXPECT_EQ(window->Text(c.button), c.caption);
    EXPECT_TRUE(WaitForWorkersToEnd(0));
    // The queue is free again: the next request starts its worker.
    EnQFile(song, 0, 0, c.convert);
    ASSERT_TRUE(WorkersEnd());
    EXPECT_EQ(Reports(), reports);
  }
  EXPECT_EQ(device->Played().size(), 8000u);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out/song.kuv")));
}

TEST_F(FileQueuesTest, DeQFileOfNullOrOfAnEntryNoLongerQueuedDoesNothing) {
  DeQFile(nullptr);
  FileList stranger;
  DeQFile(&stranger);  // not queued: must not be freed or unlinked
  EXPECT_EQ(InPlays(), 0);
}

}  // namespace
}  // namespace vz
