// Answering a dialog that code under test opens, possibly from inside its
// own event loop or from another thread's request, and spinning the event
// loop until a condition holds. Both give up after a few seconds so a
// missing dialog fails the test instead of hanging it.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace vz::test {

inline constexpr int kDialogPatienceMs = 10000;

// Calls `answer` with the first visible window of type T as soon as one
// appears, checked on every turn of whichever event loop runs.
template <typename T>
void AnswerWhenShown(std::function<void(T*)> answer,
                     QDeadlineTimer deadline = QDeadlineTimer(kDialogPatienceMs)) {
  QTimer::singleShot(0, [answer, deadline] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* wanted = qobject_cast<T*>(widget); wanted && wanted->isVisible()) {
        answer(wanted);
        return;
      }
    }
    if (!deadline.hasExpired()) AnswerWhenShown<T>(answer, deadline);
  });
}

// Runs the event loop until `done` returns true; false if it never did.
inline bool SpinUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(kDialogPatienceMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Closing the window asks the application's event loop to end, and Qt
// keeps that request until a loop of the application runs: every dialog's
// loop would end at once. Tests that close a window run the application's
// loop once to take the request.
inline void TakeQuitRequest() {
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace vz::test
