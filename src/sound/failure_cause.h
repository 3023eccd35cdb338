// Why a failure happened, in words, for a host that can say more than the
// code and its message: the operating system's reason for a failed call, or
// what an input is that a reader refused and what is read instead. Kept per
// thread, as errno is. A file's header read starts a new operation; a caller
// whose work has several phases forgets what earlier, recovered phases noted.
#pragma once

#include <string>

#include "sound/errors.h"

namespace vz {

// What the readers take, said after what they refused.
inline constexpr const char* kReadableInputs =
    "vezazi reads 8- and 16-bit PCM WAV, 1-16 bit AIFF and KUV";

// Forgets the causes noted on this thread.
void ForgetFailureCause();

// Notes errno of a system call that just failed. The first since
// ForgetFailureCause is kept: what fails after it (a header rewritten after
// a failed block write) is its consequence, not the cause.
void NoteSystemError(int errnum);

// Notes why `code` is returned, in words, and returns `code`.
OSErr Refuse(OSErr code, const std::string& why);
// Notes that an input was refused for what it is ("24-bit PCM WAV"),
// followed by what is read instead; returns `code`.
OSErr RefuseInput(OSErr code, const std::string& what);

// The cause of `code` in words: the refusal noted with this code; for a file
// condition (a negative code), the system's message for the noted errno;
// else the code's own message.
std::string FailureCause(OSErr code);

}  // namespace vz
