// Starting a thread that nothing waits for, as the file queues start their
// workers. The system may refuse a thread (too many, or no memory for its
// stack); the caller is then told why, to say so to the user. Tests install
// a starter that refuses, as an exhausted system would.
#pragma once

#include <functional>
#include <system_error>

namespace vz {

using ThreadStarter = std::function<std::error_code(std::function<void()> body)>;

// Runs `body` on a new detached thread. Returns the system's reason when no
// thread could be started (`body` then never runs).
std::error_code StartDetachedThread(std::function<void()> body);

// Replaces how threads are started; an empty starter restores the system's.
void InstallThreadStarter(ThreadStarter starter);

}  // namespace vz
