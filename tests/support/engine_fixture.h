// A fixture for tests of the queues, the output ring and the workers: a
// recording window, an audio device double, reports collected instead of
// shown, and every run flag at its starting value. Tear-down waits for the
// workers to end, so no test leaves one running into the next, and puts
// back every global the test changed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_audio_output.h"
#include "support/recording_window.h"
#include "support/saved_engine_state.h"
#include "support/sound_files.h"

namespace vz::test {

// A 16-bit WAV file of tones at 8000 Hz (blocks of 800 frames) in `dir`;
// its samples are `*samples` when asked for.
std::string WriteSong(const TempDir& dir, const std::string& name, int frames = 4000,
                      int channels = 1, Bytes* samples = nullptr);

class EngineTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the device with one that hands every buffer back at once.
  void PlayInstantly();
  // Waits (bounded) until both queues' workers have ended.
  bool WorkersEnd();
  // Looks (bounded, yielding between looks) until `holds` does: for a state
  // a worker reaches with nothing to tell the test.
  static bool Eventually(const std::function<bool()>& holds);
  std::vector<std::string> Reports() const;

 private:
  // Destroyed last, after the tear-down.
  SavedEngineState saved_;

 protected:
  std::shared_ptr<RecordingWindow> window;
  std::shared_ptr<FakeAudioOutput> device;

 private:
  mutable std::mutex reportsMutex_;
  std::vector<std::string> reports_;
};

}  // namespace vz::test
