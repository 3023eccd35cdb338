// The real-window fixture.
#include "window_fixture.h"

#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "engine/file_queues.h"
#include "modal_answer.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "recording_host.h"
#include "ui/browser.h"
#include "ui/client_area.h"

namespace vz::test {

// Flags are reset and the starting folder kept first; root_ is made canonical so it matches
// fs::current_path in the tests' comparisons.
void WindowFixture::SetUp() {
  ResetRunFlags();
  start_ = std::filesystem::current_path();
  root_ = std::filesystem::canonical(dir_.Path(""));
  std::filesystem::current_path(root_);
  // Services are installed before the window is built, and reports go to the same services_ the
  // window uses.
  services_ = std::make_shared<QtWindowServices>();
  InstallWindowServices(services_);
  SetReportHandler([services = services_](const std::string& title, const std::string& text) {
    services->Report(title, text);
  });
  window_ = std::make_unique<MainWindow>(services_);
  window_->ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Settle();
}

void WindowFixture::TearDown() {
  // The program's end: the workers are told to stop, boxes and dialogs
  // that they wait on close, and they end before the window goes.
  RaiseFlag(gQuit);
  RaiseFlag(gCancel);
  RaiseFlag(gCancelComp);
  services_->Shutdown();
  // SpinUntil keeps the UI thread serving the workers' calls while they end; a worker left running
  // fails the test, but the tear-down goes on.
  EXPECT_TRUE(SpinUntil([] { return WaitForWorkersToEnd(0); })) << "a worker is still running";
  window_.reset();
  // The quit request that closing leaves is taken here, so dialogs in the next test keep their own
  // loops.
  TakeQuitRequest();
  SetReportHandler({});
  InstallWindowServices(nullptr);
  SetTickClock({});
  std::filesystem::current_path(start_);
  ResetRunFlags();
}

// Posted events run first, so the repaints they cause are drawn by the same call.
void WindowFixture::Settle() {
  QCoreApplication::sendPostedEvents();
  window_->RepaintInvalid();
}

void WindowFixture::Drop(const std::vector<std::string>& files, QPoint at) {
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
  data.setUrls(urls);
  // Qt delivers a drop only to the widget that accepted the drag's entry.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->Area(), &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window_->Area(), &drop);
}

bool WindowFixture::DoubleClickListEntry(const std::string& text) {
  QListWidget* list = window_->List();
  const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
  if (found.size() != 1) return false;
  // The centre is mapped from viewport to window coordinates because the clicks go to the window's
  // handle.
  const QPoint at = list->viewport()->mapTo(window_.get(), list->visualItemRect(found[0]).center());
  QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {}, at);
  return true;
}

}  // namespace vz::test
