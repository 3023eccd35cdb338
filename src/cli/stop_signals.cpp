// The stop signals' handler: remembers the first and passes each on.
#include "cli/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <atomic>

#include <csignal>
#include <thread>

namespace vz::cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> gFirstSignal{0};
std::atomic<void (*)(int)> gReact{nullptr};

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  gFirstSignal.compare_exchange_strong(none, signal);
  if (const auto react = gReact.load()) react(signal);
}

}  // namespace

void CatchStopSignals(void (*react)(int signal)) {
  gReact.store(react);
  sigset_t caught;
  sigemptyset(&caught);
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  // Reads and writes go on where the signal found them; the flags set
  // decide what happens next.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kStopSignals) {
    // A signal ignored from the start stays ignored: nohup's SIGHUP, or
    // Ctrl-C for a job a shell started in the background.
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
    sigaddset(&caught, signal);
  }
  // The signals are taken by a thread of their own, which waits for them:
  // this thread and those it starts from now on block them, so the reaction
  // never waits for a busy or blocked thread to run a handler. The handler
  // stays for a thread started before, which may still be chosen.
  pthread_sigmask(SIG_BLOCK, &caught, nullptr);
  std::thread([caught] {
    for (;;) {
      int signal = 0;
      if (sigwait(&caught, &signal) == 0) OnStopSignal(signal);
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
