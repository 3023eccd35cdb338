// The real-window fixture.
#include "window_fixture.h"

#include <QTest>

#include "modal_answer.h"
#include "platform/report.h"
#include "recording_host.h"
#include "ui/browser.h"

namespace vz::test {

void WindowFixture::SetUp() {
  ResetRunFlags();
  start_ = std::filesystem::current_path();
  root_ = std::filesystem::canonical(dir_.Path(""));
  std::filesystem::current_path(root_);
  services_ = std::make_shared<QtWindowServices>();
  InstallWindowServices(services_);
  SetReportHandler([this](const std::string& title, const std::string& text) {
    services_->Report(title, text);
  });
  window_ = std::make_unique<MainWindow>(services_);
  window_->ShowCentred();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Settle();
}

void WindowFixture::TearDown() {
  window_.reset();
  TakeQuitRequest();
  SetReportHandler({});
  InstallWindowServices(nullptr);
  SetTickClock({});
  std::filesystem::current_path(start_);
  ResetRunFlags();
}

void WindowFixture::Settle() {
  QCoreApplication::sendPostedEvents();
  window_->RepaintInvalid();
}

}  // namespace vz::test
