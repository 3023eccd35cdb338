// The kernel's view of this process's threads: whether they are asleep. A
// test that has set a worker going towards a wait that only the test can
// end looks for this before ending it, so that the worker is found asleep
// in its wait rather than about to look at what ends it.
#pragma once

namespace vz::test {

// Waits (bounded, yielding between looks) until every thread of this
// process but the calling one is asleep; false after a minute.
bool OtherThreadsSleep();

// The same for every thread of the process `pid`.
bool ProcessSleeps(int pid);

}  // namespace vz::test
