// The engine fixture.
#include "support/engine_fixture.h"

#include <chrono>
#include <thread>

#include "engine/file_queues.h"
#include "engine/wave_output.h"
#include "platform/preferences.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "support/run_flags_reset.h"
#include "support/signals.h"

namespace vz::test {
namespace {

// The program's starting flags, but no save prompt and no coder trace,
// which most tests do not want.
void StartingFlags() {
  // Zeroing these after the reset keeps the reset from restoring them.
  ResetRunFlags();
  goprompt = 0;
  gDebug = 0;
}

}  // namespace

// The tones depend only on the frame count, the channel count and the name's length.
std::string WriteSong(const TempDir& dir, const std::string& name, int frames, int channels,
                      Bytes* samples) {
  const Bytes tones = Tones16(frames, channels, static_cast<std::uint32_t>(name.size()));
  if (samples) *samples = tones;
  return dir.Write(name, SimpleWav(static_cast<std::int16_t>(channels), 8000, 16, tones));
}

// Flags are reset before the new doubles are installed. The report handler takes the lock because
// reports may arrive from worker threads while a test reads them.
void EngineTest::SetUp() {
  StartingFlags();
  window = std::make_shared<RecordingWindow>();
  device = std::make_shared<FakeAudioOutput>();
  InstallWindowServices(window);
  InstallAudioOutput(device);
  SetReportHandler([this](const std::string&, const std::string& text) {
    std::lock_guard lock(reportsMutex_);
    reports_.push_back(text);
  });
}

void EngineTest::TearDown() {
  // Ends whatever still runs, as closing the window does.
  RaiseFlag(gQuit);
  RaiseFlag(gCancel);
  RaiseFlag(gCancelComp);
  device->Release(1000);
  window->DeliverNotices();
  EXPECT_TRUE(WorkersEnd()) << "a worker is still running";
  CloseWaveOut();
  // The handler captures this fixture, so it is removed before the fixture is destroyed.
  SetReportHandler(nullptr);
  InstallWindowServices(nullptr);
}

void EngineTest::PlayInstantly() {
  // The new device does nothing until it is installed; the old one stays with whatever the engine
  // already opened.
  device = std::make_shared<FakeAudioOutput>(true);
  InstallAudioOutput(device);
}

bool EngineTest::WorkersEnd() {
  return WaitForWorkersToEnd(60'000);
}

// The loop spins with yields rather than sleeps, and gives up 60 seconds after the first look.
bool EngineTest::Eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::vector<std::string> EngineTest::Reports() const {
  std::lock_guard lock(reportsMutex_);
  return reports_;
}

}  // namespace vz::test
