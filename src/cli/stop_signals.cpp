// The stop signals, taken by a thread of their own: it remembers the first
// and passes each on.
#include "cli/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace vz::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> gFirstSignal{0};

}  // namespace

void CatchStopSignals(void (*react)(int signal)) {
  sigset_t caught;
  sigemptyset(&caught);
  for (const int signal : kStopSignals) {
    // A signal ignored from the start stays ignored: nohup's SIGHUP, or
    // Ctrl-C for a job a shell started in the background.
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaddset(&caught, signal);
  }
  // No handler: this thread and every thread it starts from now on block
  // the signals, and one thread waits for them. So the reaction never waits
  // for a busy or blocked thread to run a handler (ThreadSanitizer defers
  // handlers), and reads and writes are never interrupted.
  pthread_sigmask(SIG_BLOCK, &caught, nullptr);
  std::thread([caught, react] {
    for (;;) {
      int signal = 0;
      if (sigwait(&caught, &signal) != 0) continue;
      int none = 0;
      gFirstSignal.compare_exchange_strong(none, signal);
      react(signal);
    }
  }).detach();
}

int FirstStopSignal() {
  return gFirstSignal.load();
}

int ExitStatusAfterSignals(int otherwise) {
  const int signal = FirstStopSignal();
  return signal ? 128 + signal : otherwise;
}

}  // namespace vz::cli
