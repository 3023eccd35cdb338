// The bodies of the two worker threads that the file queues start.
#pragma once

namespace vz {

// Converts the head of the convert queue, removes it, takes the next, and
// returns when the queue is empty.
void kuvconvert();

// Plays the head of the play queue, removes it, takes the next, and returns
// when the queue is empty.
void kuvplay();

}  // namespace vz
