// The signals that end the tool from outside: Ctrl-C (SIGINT) and the quit
// key (SIGQUIT) at the terminal, the terminal going away (SIGHUP) and kill's
// default (SIGTERM). A command catches them to end in order, its files
// closed and nothing unfinished left behind, and exits as a shell reports
// an end by that signal.
#pragma once

namespace vz::cli {

// From now on each of the signals that is not ignored calls `react` on a
// thread that waits for them; the first one caught is kept. Call it before
// any other thread starts: every thread must leave the signals to that one.
void CatchStopSignals(void (*react)(int signal));

// The first signal caught, or 0.
int FirstStopSignal();

// 128 + the first signal's number (130 for Ctrl-C, 143 for SIGTERM, 129
// for SIGHUP), or `otherwise` when none was caught.
int ExitStatusAfterSignals(int otherwise);

}  // namespace vz::cli
