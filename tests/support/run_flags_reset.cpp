// The starting values of the run flags.
#include "support/run_flags_reset.h"

#include "platform/preferences.h"
#include "platform/run_flags.h"

namespace vz::test {

// Each flag is set straight to its starting value, then the preferences are reset through the same
// call the test main makes at start-up.
void ResetRunFlags() {
  gOpenPlay = 1;
  gPlay = 0;
  gLoop = 0;
  gQueue = 1;
  goprompt = 1;
  gVerify = 1;
  gDebug = 1;
  gCancel = 0;
  gCancelComp = 0;
  gQuit = 0;
  gRButDown = 0;
  TotalNumOfFiles = 0;
  SoundsInBuffer = 0;
  gPlayingNow = 0;
  gPlayFromSeconds = 0;
  gConvertingNow = 0;
  SetStartingPreferences();
}

}  // namespace vz::test
