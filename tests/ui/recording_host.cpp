// The recording window host.
#include "recording_host.h"

#include "platform/preferences.h"
#include "platform/run_flags.h"
#include "ui/main_window_proc.h"

namespace vz::test {

std::string RecordingHost::FieldText(int id) const {
  const auto found = fields.find(id);
  return found == fields.end() ? std::string() : found->second;
}

std::int16_t RecordingHost::FileOpenDialog(const std::string& prompt, std::string* ifile) {
  openPrompts.push_back(prompt);
  *ifile = openAnswer;
  return 0;
}

void RecordingHost::Destroy() {
  destroyed = true;
  kuvWndProc(*this, WM_DESTROY, 0, 0);
}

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
  gConvertingNow = 0;
  SetStartingPreferences();
}

}  // namespace vz::test
