// The per-thread cause of the latest failure.
#include "sound/failure_cause.h"

#include <system_error>

namespace vz {
namespace {

// The causes noted on one thread.
struct FailureCauses {
  int systemError = 0;
  OSErr refusedCode = kNoErr;
  std::string refusal;
};

thread_local FailureCauses tCause;

}  // namespace

void ForgetFailureCause() {
  tCause = FailureCauses{};
}

void NoteSystemError(int errnum) {
  if (tCause.systemError == 0) tCause.systemError = errnum;
}

OSErr Refuse(OSErr code, const std::string& why) {
  tCause.refusedCode = code;
  tCause.refusal = why;
  return code;
}

OSErr RefuseInput(OSErr code, const std::string& what) {
  return Refuse(code, what + ": " + kReadableInputs);
}

std::string FailureCause(OSErr code) {
  if (code != kNoErr && code == tCause.refusedCode) return tCause.refusal;
  // Memory runs out without errno; every other negative code is a file's.
  if (code < 0 && code != kOutOfMemory && tCause.systemError != 0) {
    return std::generic_category().message(tCause.systemError);
  }
  return ErrorMessage(code);
}

}  // namespace vz
