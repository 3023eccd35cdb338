// The engine's process-wide state that tests change beyond the run flags:
// the installed audio device and the queues' folders. Saved when made and
// put back when destroyed, together with the run flags and preferences at
// the values a run starts with, the system's way of starting threads and
// the coder as it is, so that no test sees another's, in whatever order
// they run.
#pragma once

#include <memory>
#include <string>

#include "platform/audio_output.h"

namespace vz::test {

class SavedEngineState {
 public:
  SavedEngineState();
  ~SavedEngineState();
  SavedEngineState(const SavedEngineState&) = delete;
  SavedEngineState& operator=(const SavedEngineState&) = delete;

 private:
  std::shared_ptr<AudioOutput> device_;
  std::string playFolder_, inputFolder_, outputFolder_;
};

}  // namespace vz::test
