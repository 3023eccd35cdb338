// The recording window host.
#include "recording_host.h"

#include "ui/main_window_proc.h"

namespace vz::test {

// An id never set reads as an empty string, and the lookup leaves the map unchanged.
std::string RecordingHost::FieldText(int id) const {
  const auto found = fields.find(id);
  return found == fields.end() ? std::string() : found->second;
}

// Each prompt is kept in call order, and openAnswer is handed back as it stands.
std::int16_t RecordingHost::FileOpenDialog(const std::string& prompt, std::string* ifile) {
  openPrompts.push_back(prompt);
  *ifile = openAnswer;
  return 0;
}

void RecordingHost::Destroy() {
  destroyed = true;
  kuvWndProc(*this, WM_DESTROY, 0, 0);
}

}  // namespace vz::test
