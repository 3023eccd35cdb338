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
#include <set>
#include <thread>

#include "modal_answer.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "recording_host.h"
#include "support/sound_files.h"
#include "ui/browser.h"
#include "ui/client_area.h"
#include "ui/main_layout.h"
#include "ui/main_window_proc.h"
#include "ui/qt_window_services.h"
#include "window_fixture.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public test::WindowFixture {
 protected:
  // The canvas image may be high-DPI, so the logical point is scaled by its devicePixelRatio
  // before reading.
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
  // The menu bar is flattened into one string: each menu title, then its items, with "-" for
  // separators and [x] or [ ] for checkable items.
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
  // Loop starts unchecked, so one trigger sets gLoop to 1; Verify starts checked, so one trigger
  // clears gVerify.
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
  // Precision goes from 2 to 16, a page step of 14, then to 15 by one single step; cpref.kuvprec
  // stays 2 after the move.
  precision->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(precision->value(), 16);
  EXPECT_EQ(cpref.kuvprec.load(), 2);
  precision->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(precision->value(), 15);
  volume->triggerAction(QAbstractSlider::SliderPageStepSub);
  // Volume goes from 257 to 231, a page step of 26.
  EXPECT_EQ(volume->value(), 231);
  volume->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(volume->value(), 0);
  speed->triggerAction(QAbstractSlider::SliderToMaximum);
  // Speed tops out at 3, and BestSpeed and RealTime in cpref stay 0.
  EXPECT_EQ(speed->value(), 3);
  EXPECT_EQ(cpref.BestSpeed.load(), 0);
  EXPECT_EQ(cpref.RealTime.load(), 0);
  // Full-height sliders in the wide window, right of the narrowed browser.
  const int height = window_->Area()->height();
  // The volume slider sits 70 pixels from the right edge, is 16 wide, and is 16 shorter than the
  // client area.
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
  // Play is the default at start. Clicking Convert only selects it (gOpenPlay stays 0), and
  // clicking Monitor sets gPlay to 1.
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
  // Even a non-sound file moves the browser to its folder, and the browse path field gets that
  // folder with a trailing "/".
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
  // Folders are listed in brackets; the empty subfolder shows only "[..]".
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
  // The tick clock is under the test's control, so the gap after the double click is exact. At 600
  // ticks the third click does not count, while at 400 it does and moves to the field's folder.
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
  // Each channel is shifted and wrapped to a byte with & 0xFF, the same way the frame colours are
  // derived from the button face.
  const auto shifted = [&face](int by) {
    return qRgb((face.red() + by) & 0xFF, (face.green() + by) & 0xFF, (face.blue() + by) & 0xFF);
  };
  // r is the frame's right edge line, 90 pixels in from the right of the client area.
  const int r = window_->Area()->width() - 90;
  // The left and top edges are 40 darker and the right and bottom edges 40 lighter, which makes a
  // sunken frame.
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
      // Counts pixels that differ from the face colour in a 12-row band starting at y.
      for (int dy = 0; dy < 12; ++dy) count += Pixel(x, y + dy) != face.rgb();
    }
    return count;
  };
  EXPECT_GT(inked(r + 24, r + 32), 0);  // V
  EXPECT_EQ(inked(r + 16, r + 23), 0);  // nothing left of it yet
  // One step of the volume slider draws its value text, which reaches left into the blank strip
  // before the letter.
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
  // SystemColorOf reads the current palette, so it gives the dark window text.
  EXPECT_EQ(services_->SystemColorOf(SystemColor::kWindowText), (RGB{230, 230, 230}));
  // The light palette is put back here, after the checks, which do not stop the test when they
  // fail.
  QApplication::setPalette(light);
}

TEST_F(MainWindowTest, TheBrowserShowsEveryNameWholeAtEverySize) {
  fs::create_directory(root_ / "music");
  const std::string longName = "a long name " + std::string(44, 'x') + ".wav";  // 60 characters
  std::vector<std::string> names = {"music.wav", "music.kuv", longName};
  for (int i = 0; i < 60; ++i) names.push_back("take " + std::to_string(i) + ".aif");
  for (const std::string& name : names) std::ofstream(root_ / "music" / name) << "x";
  fs::create_directory(root_ / "music" / "a folder with a rather long name");
  fs::current_path(root_ / "music");
  FillBrowse(*window_);
  QListWidget* list = window_->List();
  // Two entries more than the files: "[..]" and the one folder.
  ASSERT_EQ(list->count(), static_cast<int>(names.size()) + 2);  // [..] and the folder
  for (const QSize size : {QSize(300, 350), QSize(1000, 700)}) {
    SCOPED_TRACE(size.width());
    window_->resize(size);
    QCoreApplication::processEvents();
    Settle();
    const QFontMetrics metrics(list->font());
    std::set<int> columns;
    for (int i = 0; i < list->count(); ++i) {
      const QListWidgetItem* item = list->item(i);
      const QRect rect = list->visualItemRect(item);
      // Each item's rectangle is at least as wide as its text, so no name is cut short.
      EXPECT_GE(rect.width(), metrics.horizontalAdvance(item->text()))
          << item->text().toStdString();
      columns.insert(rect.x());
    }
    // Still several columns, flowing top to bottom, side by side.
    EXPECT_GT(columns.size(), 1u);
    const QRect first = list->visualItemRect(list->item(0));
    const QRect second = list->visualItemRect(list->item(1));
    // The first two items share an x and the second is lower, so items fill a column before the
    // next one starts.
    EXPECT_EQ(second.x(), first.x());
    EXPECT_GT(second.y(), first.y());
  }
  // At the larger size the columns use the width instead of one of stubs.
  EXPECT_GT(list->visualItemRect(list->item(list->count() - 1)).right(), 600);
}

TEST_F(MainWindowTest, AShownFolderThatVanishesIsReportedOnceAndItsParentShown) {
  fs::create_directories(root_ / "music" / "gone");
  fs::current_path(root_ / "music" / "gone");
  FillBrowse(*window_);
  fs::remove(root_ / "music" / "gone");  // by a file manager, while it is shown
  // Every step of a resize refills the browser from inside Qt's layout: a
  // box must not open there, and the same report must not pile up.
  for (int i = 0; i < 10; ++i) {
    // Each step refills the browser, and each refill finds the shown folder gone.
    window_->resize(320 + 10 * i, 400 + 5 * i);
    QCoreApplication::processEvents();
  }
  Settle();
  QCoreApplication::processEvents();
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
      boxes.push_back(box);
    }
  }
  // Ten refills still leave exactly one visible box.
  ASSERT_EQ(boxes.size(), 1u);
  QString text = boxes[0]->text();
  // U+200B characters are stripped from the box text so it can be compared with plain paths.
  text.remove(QChar(0x200B));
  EXPECT_EQ(text.toStdString(), "The folder " + (root_ / "music" / "gone").string() +
                                    "/ is no longer there; showing " + (root_ / "music").string() +
                                    " instead.");
  boxes[0]->accept();
  // Once the box is accepted, the browser shows the parent folder, its path field and its "[..]"
  // entry.
  EXPECT_EQ(fs::current_path(), root_ / "music");
  EXPECT_EQ(window_->Field(kBrowsePath)->text().toStdString(), (root_ / "music").string() + "/");
  EXPECT_EQ(window_->List()->item(0)->text(), "[..]");
  // The window goes on working: the browser still navigates.
  ASSERT_TRUE(DoubleClickListEntry("[..]"));
  EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(MainWindowTest, AtItsSmallestNothingOverlapsAndTheFrameIsWhole) {
  window_->resize(10, 10);
  QCoreApplication::processEvents();
  Settle();
  const QSize client = window_->Area()->size();
  // Resizing to 10 by 10 clamps the client area to its minimum size.
  EXPECT_EQ(client, QSize(kMinClientWidth, kMinClientHeight));
  // The panel runs from x 10 to 90 short of the right edge and is 60 high, the same geometry the
  // canvas test probes.
  const QRect panel(10, 0, client.width() - 90 - 10, 60);
  // The panel's frame lies a little below the menu bar, so that its top
  // edge is not lost against the menu, and no slider stands on it.
  const QPoint top = window_->Area()->mapTo(window_.get(), QPoint(0, 0));
  // The area's top edge is at least 3 pixels below the menu bar's last row.
  EXPECT_GE(top.y(), window_->menuBar()->geometry().bottom() + 3);
  for (int id = 0; id < 3; ++id) {
    // QRect's right() and bottom() are one short of the frame's far edges, so the rectangle is
    // grown by one pixel to include them.
    EXPECT_FALSE(window_->Slider(id)->geometry().intersects(panel.adjusted(0, 0, 1, 1))) << id;
    EXPECT_FALSE(window_->Slider(id)->geometry().intersects(window_->List()->geometry())) << id;
  }
  EXPECT_TRUE(window_->List()->isVisible());
  // A long name drawn in the panel stays inside its frame.
  const QColor face = window_->palette().color(QPalette::Button);
  const QRgb light =
      qRgb((face.red() + 40) & 0xFF, (face.green() + 40) & 0xFF, (face.blue() + 40) & 0xFF);
  // 120 'W' characters are far wider than the panel. The light frame column must stay intact, and
  // the face colour must show past it.
  services_->DrawPanelText(16, 1, std::string(120, 'W'));
  Settle();
  for (int y = 1; y < 14; ++y) {
    EXPECT_EQ(Pixel(panel.right() + 1, y), light) << y;
    EXPECT_EQ(Pixel(panel.right() + 5, y), face.rgb()) << y;
  }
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
  // rfind at position 0 returning 0 means the text starts with that line.
  EXPECT_EQ(text.rfind("Triple-click on the play, convert in, or convert out paths\n", 0), 0u);
}

TEST_F(MainWindowTest, ClosingEndsTheLoopAndStopsTheWorkers) {
  // Closing sets the quit and both cancel flags and stops the window from accepting drops.
  window_->close();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(gQuit.load(), 1);
  EXPECT_EQ(gCancel.load(), 1);
  EXPECT_EQ(gCancelComp.load(), 1);
  EXPECT_FALSE(window_->AcceptsDrops());
  // A worker asking for a file name now gets "cancelled" at once.
  std::string path = "/tmp/song.kuv";
  std::int16_t code = 0;
  // No dialog handler is set: after close, SaveDialog must return -1 at once on the worker, so a
  // direct join is enough.
  std::thread worker([&] { code = services_->SaveDialog("Save as:", &path); });
  worker.join();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(path, "/tmp/song.kuv");
}

}  // namespace
}  // namespace vz
