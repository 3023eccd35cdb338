// Linked into a copy of the kuv tool for its tests: before the tool's main
// runs, installs the fault that VEZAZI_TEST_FAULT names, so a test can see
// what the tool does when something happens that no input can cause.
//
//   coder      every channel record is coded one bit wrong, a fault that
//              only the verifying decode finds
//   interrupt  Ctrl-C comes as the first channel record is coded
//   held-device  the sound device takes buffers and never hands one back,
//              so a playback comes to wait for it for good
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "cli/stop_signals.h"
#include "codec/kuv_blocks.h"
#include "platform/audio_output.h"
#include "support/conversion_helpers.h"
#include "support/fake_audio_output.h"

namespace {

void InterruptOnce(std::uint8_t*, std::int32_t) {
  static std::atomic<bool> interrupted{false};
  if (interrupted.exchange(true)) return;
  // Sent to the process, as the terminal sends it: the tool's signal thread
  // takes it. The block goes on only once it has, so the interruption comes
  // exactly here.
  kill(getpid(), SIGINT);
  while (vz::cli::FirstStopSignal() == 0) std::this_thread::yield();
}

vz::CodedRecordHook FaultNamed(const char* name) {
  const std::string fault = name ? name : "";
  if (fault == "coder") return vz::test::FaultyCoder;
  if (fault == "interrupt") return InterruptOnce;
  return nullptr;
}

const bool gFaultInstalled = [] {
  const char* fault = std::getenv("VEZAZI_TEST_FAULT");
  if (fault && std::string(fault) == "held-device") {
    vz::InstallAudioOutput(std::make_shared<vz::test::FakeAudioOutput>());
  }
  vz::gCodedRecordHook.store(FaultNamed(fault));
  return true;
}();

}  // namespace
