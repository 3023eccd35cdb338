// Files reach the queues from the real window and the workers convert and
// play them on the real audio device (SDL's dummy driver): drops on the
// buttons and elsewhere, the browser, the File menu's dialog, the save
// dialog the conversion asks for, the device's done notices, and closing
// while a conversion runs.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <filesystem>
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

class QueueingTest : public test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    goprompt = 0;
    SetReportHandler([this](const std::string& title, const std::string& text) {
      std::lock_guard lock(reportsMutex_);
      reports_.push_back(title + ": " + text);
    });
    fs::create_directory(root_ / "in");
  }
  // The workers end while the UI thread keeps carrying out their calls and
  // the device's notices, as it does in the program.
  bool WorkersEnd() {
    return test::SpinUntil([] { return WaitForWorkersToEnd(0); });
  }
  std::string Wav(const std::string& name, int frames, int channels = 2) {
    return dir_.Write("in/" + name, test::SimpleWav(static_cast<std::int16_t>(channels), 44100, 16,
                                                    test::Tones16(frames, channels)));
  }
  // The KUV holds exactly the samples of the WAV.
  void ExpectSameSound(const std::string& wav, const fs::path& kuv) {
    ASSERT_TRUE(fs::exists(kuv)) << kuv;
    const test::ReadResult in = test::ReadStream(wav);
    const test::ReadResult out = test::ReadStream(kuv.string());
    EXPECT_EQ(out.headerErr, 0);
    EXPECT_EQ(out.blockErr, 0);
    EXPECT_EQ(out.samples, in.samples);
  }
  std::vector<std::string> Reports() {
    std::lock_guard lock(reportsMutex_);
    return reports_;
  }

  std::mutex reportsMutex_;
  std::vector<std::string> reports_;
};

const QPoint kOnPlay(30, 76), kOnConvert(30, 100), kElsewhere(150, 200);

TEST_F(QueueingTest, ADropOnConvertMakesAKuvThatADropOnPlayPlays) {
  const std::string song = Wav("song.wav", 22050);
  Drop({song}, kOnConvert);  // Play is selected: the button decides
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(Reports().empty()) << Reports().front();
  ExpectSameSound(song, root_ / "out" / "song.kuv");
  EXPECT_EQ(fs::current_path(), root_ / "in");  // the browser follows the drop
  EXPECT_EQ(window_->Field(kBrowsePath)->text().toStdString(), (root_ / "in").string() + "/");

  Drop({(root_ / "out" / "song.kuv").string()}, kOnPlay);
  EXPECT_TRUE(test::SpinUntil([] { return gPlayingNow.load() == 1 || WaitForWorkersToEnd(0); }));
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(Reports().empty()) << Reports().front();
  // Every buffer handed to the device came back through MM_WOM_DONE.
  EXPECT_EQ(SoundsInBuffer.load(), 0);
}

// One file dropped on Play while another plays takes its place at once; a
// drop of several queues them all behind it.
TEST_F(QueueingTest, ASingleDropReplacesThePlayingFileAndSeveralQueueBehindIt) {
  const auto device = std::make_shared<test::FakeAudioOutput>();
  InstallAudioOutput(device);
  const int block = 4412;  // frames at 44100 Hz
  const std::string a = Wav("a.wav", 10 * block);
  Drop({a}, kOnPlay);
  ASSERT_TRUE(device->WaitForWrites(3));  // a plays and waits for a buffer
  Drop({Wav("b.wav", block, 1)}, kOnPlay);
  EXPECT_EQ(window_->Button(kPlayButton)->text(), "Play");
  Drop({Wav("c.wav", block, 1), Wav("d.wav", block, 1), Wav("e.wav", block, 1)}, kOnPlay);
  EXPECT_EQ(window_->Button(kPlayButton)->text(), "Play [4]");
  device->PlayInstantlyFromNow();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_TRUE(Reports().empty());
  // One opening per file, in order: a cut short, then the four whole.
  const auto openings = device->Openings();
  ASSERT_EQ(openings.size(), 5u);
  EXPECT_EQ(openings[0].format.channels, 2);
  EXPECT_LT(device->PlayedTo(openings[0].generation).size(), test::Tones16(10 * block, 2).size());
  for (std::size_t i = 1; i < openings.size(); ++i) {
    EXPECT_TRUE(device->PlayedTo(openings[i].generation) == test::Tones16(block, 1)) << i;
  }
}

TEST_F(QueueingTest, ADropElsewhereFollowsTheSelectedButton) {
  QTest::mouseClick(window_->Button(kConvertButton), Qt::LeftButton);
  const std::string a = Wav("a.wav", 4410), b = Wav("b.wav", 4410, 1);
  Drop({a, b}, kElsewhere);
  ASSERT_TRUE(WorkersEnd());
  ExpectSameSound(a, root_ / "out" / "a.kuv");
  ExpectSameSound(b, root_ / "out" / "b.kuv");
}

TEST_F(QueueingTest, ADoubleClickInTheBrowserConvertsWhenConvertIsSelected) {
  QTest::mouseClick(window_->Button(kConvertButton), Qt::LeftButton);
  const std::string song = Wav("song.wav", 8820);
  fs::current_path(root_ / "in");
  FillBrowse(*window_);
  ASSERT_TRUE(DoubleClickListEntry("song.wav"));
  ASSERT_TRUE(WorkersEnd());
  ExpectSameSound(song, root_ / "out" / "song.kuv");
}

TEST_F(QueueingTest, EnterOnThePlayPathPlaysTheFileItNamesAndShowsItsFolder) {
  const auto device = std::make_shared<test::FakeAudioOutput>(true);
  InstallAudioOutput(device);
  const std::string song = Wav("song.wav", 4412);
  QLineEdit* field = window_->Field(kPlayName);
  field->setText(QString::fromStdString(song));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(WorkersEnd());
  EXPECT_EQ(device->Openings().size(), 1u);
  EXPECT_EQ(fs::current_path(), root_ / "in");
  EXPECT_EQ(PlayFolder(), (root_ / "in").string() + "/");
}

TEST_F(QueueingTest, TheConvertDialogAndTheSavePromptNameTheOutput) {
  goprompt = 1;
  const std::string song = Wav("song.wav", 8820);
  QString offered;
  test::AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
    dialog->selectFile(QString::fromStdString(song));
    static_cast<QDialog*>(dialog)->accept();
    // The conversion then asks for its output's name.
    test::AnswerWhenShown<QFileDialog>([&](QFileDialog* save) {
      offered = save->findChild<QLineEdit*>("fileNameEdit")->text();
      save->findChild<QLineEdit*>("fileNameEdit")->setText("take1");
      static_cast<QDialog*>(save)->accept();
    });
  });
  window_->MenuAction(kCmdConvert)->trigger();
  ASSERT_TRUE(WorkersEnd());
  EXPECT_EQ(offered, "out/song");  // the output folder is made once a name is chosen
  ExpectSameSound(song, root_ / "take1.kuv");
}

TEST_F(QueueingTest, TheVolumeSliderReachesAnOpenDeviceAndNoticesCountDown) {
  // A device double that holds every buffer until the test hands it back.
  const auto device = std::make_shared<test::FakeAudioOutput>();
  InstallAudioOutput(device);
  QScrollBar* volume = window_->Slider(kVolumeSlider);
  volume->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(device->Volume(), 0xFFFFFFFFu);  // nothing open: only the text changes
  // Two blocks of 4412 frames: two buffers, and then the worker waits for
  // them to be played.
  Drop({Wav("song.wav", 2 * 4412)}, kOnPlay);
  ASSERT_TRUE(test::SpinUntil([&] { return device->Queued() == 2 && SoundsInBuffer.load() == 2; }));
  volume->triggerAction(QAbstractSlider::SliderPageStepSub);  // 258 - 26 = 232: 139
  EXPECT_EQ(device->Volume(), 0x8B8B8B8Bu);
  // Each buffer handed back arrives as MM_WOM_DONE and lowers the count.
  device->Release(1);
  Settle();
  EXPECT_EQ(SoundsInBuffer.load(), 1);
  device->Release(1);
  Settle();
  EXPECT_EQ(SoundsInBuffer.load(), 0);
  EXPECT_TRUE(WorkersEnd());
}

TEST_F(QueueingTest, NoticesOfNoOpenDeviceLeaveTheCountAtZero) {
  for (std::uint32_t generation : {0u, 1u, 77u}) {
    kuvWndProc(*window_, MM_WOM_DONE, generation, 0);
    EXPECT_EQ(SoundsInBuffer.load(), 0);
  }
}

TEST_F(QueueingTest, ClosingWhileConvertingEndsPromptlyAndLeavesNoBrokenFile) {
  gPlay = 1;  // Monitor: the conversion goes at the pace of playing, 20 s
  const std::string song = Wav("long.wav", 20 * 44100);
  Drop({song}, kOnConvert);
  ASSERT_TRUE(test::SpinUntil([] { return gConvertingNow.load() == 1; }));
  window_->close();
  EXPECT_EQ(gQuit.load(), 1);
  ASSERT_TRUE(WorkersEnd());
  // An abandoned output is removed or complete, never half written.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.path().extension() != ".kuv") continue;
    const test::ReadResult out = test::ReadStream(entry.path().string());
    EXPECT_EQ(out.headerErr, 0) << entry.path();
    EXPECT_EQ(out.blockErr, 0) << entry.path();
  }
}

}  // namespace
}  // namespace vz
