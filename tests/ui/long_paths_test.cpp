// A file at the end of a path of several hundred characters, ordinary on
// Linux, plays from the browser and converts through File > Convert.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "engine/file_queues.h"
#include "modal_answer.h"
#include "platform/audio_output.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "support/fake_audio_output.h"
#include "support/read_stream.h"
#include "support/signals.h"
#include "support/sound_files.h"
#include "ui/browser.h"
#include "ui/main_window_proc.h"
#include "window_fixture.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class LongPathsTest : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    goprompt = 0;
    // The installed output is kept here because a test installs a fake device, and TearDown puts
    // this one back.
    realDevice_ = GetAudioOutput();
    // Reports can come from worker threads, so they are appended under the mutex as "title: text".
    SetReportHandler([this](const std::string& title, const std::string& text) {
      std::lock_guard lock(reportsMutex_);
      reports_.push_back(title + ": " + text);
    });
    deep_ = root_;
    // Five folders of 60 letters each, 'a' to 'e', make deep_ long enough that the song's path
    // passes 300 characters, which is checked below.
    for (int i = 0; i < 5; ++i) deep_ /= std::string(60, char('a' + i));
    fs::create_directories(deep_);
    song_ = (deep_ / "song.wav").string();
    ASSERT_GT(song_.size(), 300u);
    // samples_ is what both tests compare against the played or converted output.
    samples_ = test::Tones16(8820, 2);
    test::Bytes file = test::SimpleWav(2, 44100, 16, samples_);
    std::ofstream(song_, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  void TearDown() override {
    InstallAudioOutput(realDevice_);
    WindowFixture::TearDown();
  }
  bool WorkersEnd() {
    // Polls WaitForWorkersToEnd(0) until it reports that every worker has finished.
    return test::SpinUntil([] { return WaitForWorkersToEnd(0); });
  }
  std::vector<std::string> Reports() {
    std::lock_guard lock(reportsMutex_);
    return reports_;
  }

  std::shared_ptr<AudioOutput> realDevice_;
  fs::path deep_;
  std::string song_;
  test::Bytes samples_;
  std::mutex reportsMutex_;
  std::vector<std::string> reports_;
};

TEST_F(LongPathsTest, PlaysFromTheBrowserExactly) {
  const auto device = std::make_shared<test::FakeAudioOutput>(true);
  InstallAudioOutput(device);
  fs::current_path(deep_);
  FillBrowse(*window_);
  ASSERT_TRUE(DoubleClickListEntry("song.wav"));
  ASSERT_TRUE(WorkersEnd());
  // The streamed front() is only evaluated when the check fails, that is when Reports() is not
  // empty.
  EXPECT_TRUE(Reports().empty()) << Reports().front();
  ASSERT_EQ(device->Openings().size(), 1u);
  EXPECT_EQ(device->Played(), samples_);
}

TEST_F(LongPathsTest, ConvertsThroughTheFileMenu) {
  // The output folder ends in "/" and does not exist yet; the conversion has to create it and
  // write song.kuv there.
  SetOutputFolder((deep_ / "out/").string());
  test::AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
    dialog->selectFile(QString::fromStdString(song_));
    static_cast<QDialog*>(dialog)->accept();
  });
  // The menu's Convert opens the file dialog, which the handler answers with the long path.
  window_->MenuAction(kCmdConvert)->trigger();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(Reports().empty()) << Reports().front();
  const test::ReadResult out = test::ReadStream((deep_ / "out" / "song.kuv").string());
  EXPECT_EQ(out.headerErr, 0);
  EXPECT_EQ(out.blockErr, 0);
  EXPECT_EQ(out.samples, samples_);
}

}  // namespace
}  // namespace vz
