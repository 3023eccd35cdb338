// The real window on Qt's offscreen platform: its menu, sliders, buttons,
// drops, browser, canvas, boxes and close.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "modal_answer.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "recording_host.h"
#include "support/sound_files.h"
#include "ui/browser.h"
#include "ui/client_area.h"
#include "ui/main_window_proc.h"
#include "ui/qt_window_services.h"
#include "window_fixture.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public test::WindowFixture {
 protected:
  QRgb Pixel(int x, int y) const {
    const QImage image = services_->Canvas().Image();
    return image.pixel(QPoint(x, y) * image.devicePixelRatio());
  }
};

TEST_F(MainWindowTest, TitleIconSizeAndMenuBar) {
  EXPECT_EQ(window_->windowTitle(), "vezazi");
  EXPECT_FALSE(window_->windowIcon().isNull());
  EXPECT_EQ(window_->size(), QSize(kWindowWidth, kWindowHeight));
  QStringList shape;
  for (QAction* menu : window_->menuBar()->actions()) {
    shape << menu->text();
    for (QAction* item : menu->menu()->actions()) {
      shape << (item->isSeparator()
                    ? QString("-")
                    : item->text() + (item->isCheckable() ? (item->isChecked() ? " [x]" : " [ ]")
                                                          : QString()));
    }
  }
  EXPECT_EQ(shape.join("|").toStdString(),
            "&File|&Play|&Convert|&Save Prompts [x]|&Abort Conversion|-|Verify [x]|Debug [x]|-|"
            "&Exit|&Play|&Loop [ ]|EnQueue [x]|Stop|-|Color|Font|&Help|Playing Files|"
            "Converting Files|File Navigation|Compression Quality|Compression Speed|-|&About");
}

TEST_F(MainWindowTest, MenuActionsReachTheWindowProcedure) {
  window_->MenuAction(kCmdLoop)->trigger();
  EXPECT_EQ(gLoop.load(), 1);
  EXPECT_TRUE(window_->MenuAction(kCmdLoop)->isChecked());
  window_->MenuAction(kCmdVerify)->trigger();
  EXPECT_EQ(gVerify.load(), 0);
  EXPECT_FALSE(window_->MenuAction(kCmdVerify)->isChecked());
  window_->MenuAction(kCmdAbortConversion)->trigger();
  EXPECT_EQ(gCancelComp.load(), 1);
}

TEST_F(MainWindowTest, SlidersFollowTheirScrollActions) {
  QScrollBar* volume = window_->Slider(kVolumeSlider);
  QScrollBar* precision = window_->Slider(kPrecisionSlider);
  QScrollBar* speed = window_->Slider(kSpeedSlider);
  EXPECT_EQ(volume->minimum(), 0);
  EXPECT_EQ(volume->maximum(), 511);
  EXPECT_EQ(volume->value(), 257);
  EXPECT_EQ(precision->value(), 2);
  EXPECT_EQ(speed->value(), 2);
  precision->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(precision->value(), 16);
  EXPECT_EQ(cpref.kuvprec.load(), 2);
  precision->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(precision->value(), 15);
  volume->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(volume->value(), 231);
  volume->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(volume->value(), 0);
  speed->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(speed->value(), 3);
  EXPECT_EQ(cpref.BestSpeed.load(), 0);
  EXPECT_EQ(cpref.RealTime.load(), 0);
  // Full-height sliders in the wide window, right of the narrowed browser.
  const int height = window_->Area()->height();
  EXPECT_EQ(volume->geometry(), QRect(window_->Area()->width() - 70, 0, 16, height - 16));
  EXPECT_EQ(window_->List()->width(), window_->Area()->width() - 80);
}

TEST_F(MainWindowTest, ButtonsShowTheSelectedActionAndMonitor) {
  QPushButton* play = window_->Button(kPlayButton);
  QPushButton* convert = window_->Button(kConvertButton);
  QPushButton* monitor = window_->Button(kMonitorButton);
  EXPECT_EQ(play->text(), "Play");
  EXPECT_EQ(convert->text(), "Convert");
  EXPECT_EQ(monitor->text(), "Monitor");
  EXPECT_TRUE(play->isDefault());
  QTest::mouseClick(convert, Qt::LeftButton);
  EXPECT_TRUE(convert->isDefault());
  EXPECT_FALSE(play->isDefault());
  EXPECT_EQ(gOpenPlay.load(), 0);
  QTest::mouseClick(monitor, Qt::LeftButton);
  EXPECT_TRUE(monitor->isDefault());
  EXPECT_EQ(gPlay.load(), 1);
  // Clicking the selected Convert again opens the "Convert" dialog.
  std::string title;
  test::AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    dialog->reject();
  });
  QTest::mouseClick(convert, Qt::LeftButton);
  EXPECT_EQ(title, "Convert");
}

TEST_F(MainWindowTest, ADropMovesTheBrowserToTheLastFilesFolder) {
  fs::create_directories(root_ / "a" / "b");
  std::ofstream(root_ / "a" / "b" / "x.txt") << "x";
  Drop({(root_ / "a" / "b" / "x.txt").string()}, QPoint(150, 200));
  EXPECT_EQ(fs::current_path(), root_ / "a" / "b");
  EXPECT_EQ(window_->Field(kBrowsePath)->text().toStdString(), (root_ / "a" / "b").string() + "/");
  // The fields refuse drops so the window gets them.
  EXPECT_FALSE(window_->Field(kPlayName)->acceptDrops());
  EXPECT_TRUE(window_->Area()->acceptDrops());
}

TEST_F(MainWindowTest, BrowserDoubleClickEntersAFolder) {
  fs::create_directory(root_ / "songs");
  FillBrowse(*window_);
  ASSERT_TRUE(DoubleClickListEntry("[songs]"));
  QListWidget* list = window_->List();
  EXPECT_EQ(fs::current_path(), root_ / "songs");
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "[..]");
  // Enter on the selection goes back up.
  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(MainWindowTest, ATripleClickInAPathFieldShowsItsFolder) {
  std::uint32_t now = 50000;
  SetTickClock([&now] { return now; });
  fs::create_directory(root_ / "in");
  QLineEdit* field = window_->Field(kInName);
  field->setText(QString::fromStdString((root_ / "in").string() + "/"));
  QTest::mouseDClick(field, Qt::LeftButton);
  now += 600;
  QTest::mousePress(field, Qt::LeftButton);
  QTest::mouseRelease(field, Qt::LeftButton);
  EXPECT_EQ(fs::current_path(), root_);
  QTest::mouseDClick(field, Qt::LeftButton);
  now += 400;
  QTest::mousePress(field, Qt::LeftButton);
  QTest::mouseRelease(field, Qt::LeftButton);
  EXPECT_EQ(fs::current_path(), root_ / "in");
  EXPECT_EQ(window_->Field(kBrowsePath)->text(), field->text());
}

TEST_F(MainWindowTest, TheCanvasShowsTheFrameLabelsAndValues) {
  const QColor face = window_->palette().color(QPalette::Button);
  const auto shifted = [&face](int by) {
    return qRgb((face.red() + by) & 0xFF, (face.green() + by) & 0xFF, (face.blue() + by) & 0xFF);
  };
  const int r = window_->Area()->width() - 90;
  EXPECT_EQ(Pixel(10, 30), shifted(-40));
  EXPECT_EQ(Pixel(100, 0), shifted(-40));
  EXPECT_EQ(Pixel(r, 30), shifted(40));
  EXPECT_EQ(Pixel(100, 60), shifted(40));
  EXPECT_EQ(Pixel(100, 30), face.rgb());  // nothing plays: the panel is empty
  // The letters are drawn in the window-text colour below the sliders.
  const int y = window_->Area()->height() - 15;
  const auto inked = [&](int x0, int x1) {
    int count = 0;
    for (int x = x0; x < x1; ++x) {
      for (int dy = 0; dy < 12; ++dy) count += Pixel(x, y + dy) != face.rgb();
    }
    return count;
  };
  EXPECT_GT(inked(r + 24, r + 32), 0);  // V
  EXPECT_EQ(inked(r + 16, r + 23), 0);  // nothing left of it yet
  window_->Slider(kVolumeSlider)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Settle();
  EXPECT_GT(inked(r + 16, r + 23), 0);  // "126 " covers the letter's place
  // A repaint of the panel alone keeps the value; a full one shows the
  // letters again.
  services_->InvalidatePanel();
  Settle();
  EXPECT_GT(inked(r + 16, r + 23), 0);
  window_->InvalidateAll();
  Settle();
  EXPECT_EQ(inked(r + 16, r + 23), 0);
}

TEST_F(MainWindowTest, ADarkPaletteRepaintsThePanelInItsColours) {
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Button, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  QApplication::setPalette(dark);
  Settle();
  const QImage image = services_->Canvas().Image();
  const qreal ratio = image.devicePixelRatio();
  EXPECT_EQ(image.pixelColor(QPoint(100, 30) * ratio), QColor(53, 53, 53));
  EXPECT_EQ(image.pixelColor(QPoint(10, 30) * ratio), QColor(13, 13, 13));   // 53 - 40
  EXPECT_EQ(image.pixelColor(QPoint(100, 60) * ratio), QColor(93, 93, 93));  // 53 + 40
  EXPECT_EQ(services_->SystemColorOf(SystemColor::kWindowText), (RGB{230, 230, 230}));
  QApplication::setPalette(light);
}

TEST_F(MainWindowTest, HelpBoxesComeFromTheMenu) {
  std::string title, text;
  test::AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle().toStdString();
    text = box->text().toStdString();
    box->accept();
  });
  window_->MenuAction(kCmdHelpNavigation)->trigger();
  EXPECT_EQ(title, "Directory Navigation");
  EXPECT_EQ(text.rfind("Triple-click on the play, convert in, or convert out paths\n", 0), 0u);
}

TEST_F(MainWindowTest, ClosingEndsTheLoopAndStopsTheWorkers) {
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(gQuit.load(), 1);
  EXPECT_EQ(gCancel.load(), 1);
  EXPECT_EQ(gCancelComp.load(), 1);
  EXPECT_FALSE(window_->AcceptsDrops());
  // A worker asking for a file name now gets "cancelled" at once.
  std::string path = "/tmp/song.kuv";
  std::int16_t code = 0;
  std::thread worker([&] { code = services_->SaveDialog("Save as:", &path); });
  worker.join();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(path, "/tmp/song.kuv");
}

}  // namespace
}  // namespace vz
