// The Qt window's services used from worker threads: texts arrive in the
// order a worker set them, the canvas takes drawing from several threads
// while the window repaints, and nothing is carried out once it closed.
#include "ui/qt_window_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <thread>
#include <vector>

#include "modal_answer.h"
#include "recording_host.h"
#include "ui/main_window.h"
#include "window_fixture.h"

namespace vz {
namespace {

class WindowServicesTest : public test::WindowFixture {
 protected:
  // Runs `work` on `threads` worker threads while the UI thread keeps
  // carrying out what they post.
  void OnWorkers(int threads, const std::function<void(int)>& work) {
    std::atomic<int> running = threads;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        work(t);
        --running;
      });
    }
    EXPECT_TRUE(test::SpinUntil([&] { return running.load() == 0; }));
    for (auto& worker : workers) worker.join();
    QCoreApplication::sendPostedEvents();
  }
};

TEST_F(WindowServicesTest, TextsFromAWorkerArriveInOrder) {
  std::vector<QString> seen;
  QObject::connect(window_->Field(kPlayName), &QLineEdit::textChanged,
                   [&seen](const QString& text) { seen.push_back(text); });
  OnWorkers(1, [this](int) {
    for (int i = 0; i < 50; ++i)
      services_->SetControlText(kPlayName, "/music/" + std::to_string(i));
    services_->SetControlText(kPlayButton, "Play 3");
  });
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i].toStdString(), "/music/" + std::to_string(i));
  EXPECT_EQ(window_->Button(kPlayButton)->text(), "Play 3");
}

TEST_F(WindowServicesTest, WorkersDrawOnTheCanvasWhileTheWindowRepaints) {
  const QColor face = services_->Canvas().ButtonFace();
  OnWorkers(3, [this](int t) {
    const PanelRect panel = services_->InfoPanel();
    for (int i = 0; i < 200; ++i) {
      services_->DrawPanelText(panel.left + 6, panel.top + 1 + 13 * t, "song" + std::to_string(i));
      services_->DrawPanelLine(panel.left + 1, 50, panel.left + 40, 50, RGB{0, 0, 0});
      if (i % 50 == 0) services_->InvalidatePanel();
      EXPECT_GT(services_->PanelTextWidth("song"), 0);
    }
  });
  window_->RepaintInvalid();
  // The last invalidation may have been carried out after the last text, or
  // before it: either the panel is clear or it shows ink, and nothing broke.
  const QImage image = services_->Canvas().Image();
  EXPECT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(QPoint(5, 5) * image.devicePixelRatio()), face);
}

TEST_F(WindowServicesTest, NothingIsCarriedOutOnceTheWindowClosed) {
  window_->close();
  const QString before = window_->Field(kOutName)->text();
  OnWorkers(1, [this](int) {
    services_->SetControlText(kOutName, "/elsewhere/");
    services_->RefillBrowser();
    services_->PostDeviceDone(1);
    services_->DrawPanelText(20, 20, "late");  // still safe: the canvas outlives the window
  });
  EXPECT_EQ(window_->Field(kOutName)->text(), before);
}

TEST_F(WindowServicesTest, AWorkerWaitingOnABoxGoesOnWhenTheWindowGoes) {
  std::atomic<bool> done = false;
  std::thread worker([&] {
    services_->Report("Oops", "Sorry, error # -36 occurred.");
    done = true;
  });
  ASSERT_TRUE(test::SpinUntil([] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) return true;
    }
    return false;
  }));
  EXPECT_FALSE(done.load());
  window_.reset();
  EXPECT_TRUE(test::SpinUntil([&] { return done.load(); }));
  if (!done) services_->Shutdown();  // so a failure does not hang the test
  worker.join();
}

TEST_F(WindowServicesTest, TheUiThreadsReportsOpenLaterAndOnceWhileShown) {
  const auto shownBoxes = [] {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
        boxes.push_back(box);
      }
    }
    return boxes;
  };
  // Raised inside Qt's own handling of an event, a report returns at once
  // and its box waits for the event loop.
  services_->Report("vezazi", "The folder /music/ is no longer there.");
  services_->Report("vezazi", "The folder /music/ is no longer there.");
  EXPECT_TRUE(shownBoxes().empty());
  QCoreApplication::processEvents();
  services_->Report("vezazi", "The folder /music/ is no longer there.");
  services_->Report("vezazi", "Another report.");
  QCoreApplication::processEvents();
  auto boxes = shownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (QMessageBox* box : boxes) box->accept();
  QCoreApplication::processEvents();
  // Once dismissed, the same report may be shown again.
  services_->Report("vezazi", "Another report.");
  QCoreApplication::processEvents();
  boxes = shownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  boxes[0]->accept();
}

}  // namespace
}  // namespace vz
