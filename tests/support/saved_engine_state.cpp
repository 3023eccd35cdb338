// Saving and restoring the engine's process-wide state.
#include "support/saved_engine_state.h"

#include "codec/kuv_blocks.h"
#include "engine/file_queues.h"
#include "platform/detached_thread.h"
#include "support/run_flags_reset.h"

namespace vz::test {

// Captures the device and the three folders as they are when the object is made.
SavedEngineState::SavedEngineState()
    : device_(GetAudioOutput()),
      playFolder_(PlayFolder()),
      inputFolder_(InputFolder()),
      outputFolder_(OutputFolder()) {}

// Puts back what was captured, then what needs no saving: an empty thread starter, a null
// coded-record hook, and the starting run flags and preferences.
SavedEngineState::~SavedEngineState() {
  InstallAudioOutput(device_);
  SetPlayFolder(playFolder_);
  SetInputFolder(inputFolder_);
  SetOutputFolder(outputFolder_);
  InstallThreadStarter({});
  gCodedRecordHook.store(nullptr);
  ResetRunFlags();
}

}  // namespace vz::test
