// The two file queues that feed the workers: the convert queue, whose head
// is the file being converted, and the play queue, whose head is the file
// being played. Every request to play or convert a file goes through
// EnQFile; queueing onto an empty queue starts that queue's worker, which
// takes the head, removes it with FinishHead when done, and ends by itself
// when it finds the queue empty.
//
// One mutex serialises every queue operation with its counter, so no thread
// sees a half-linked entry, and exactly one worker serves a non-empty queue.
// Button captions are set outside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vz {

struct FileList {
  FileList* Next = nullptr;  // towards the tail
  FileList* Last = nullptr;  // towards the head
  std::string lpFileName;
  int x = 0, y = 0;  // drop point, 0 when not a drop
  int convert = 0;   // 1 in the convert queue
};

// Queues `FileName` for conversion (convert != 0) or playing. A play request
// made while files play replaces them (the playing one stops) unless the
// right button was held (gRButDown) or it is one of a drop of several files
// (TotalNumOfFiles > 1). Any name is taken: a file that cannot be read is
// reported by the worker, with its name and why. When the system will not
// start the queue's worker, the file is reported with the system's reason
// and leaves the queue again.
void EnQFile(const std::string& FileName, int px, int py, int convert);

// Unlinks the entry from its queue, updates the counter and caption, and
// frees it. Null does nothing.
void DeQFile(FileList* ptr);

// The Play and Convert captions from the counters.
void SetInPlays();
void SetInFiles();

// The head of the play queue, read under the queue lock.
FileList* FirstPlay();

// For a queue's worker as it starts: the name of the head, or nothing when
// the queue is empty, in which case the worker must end: the next request
// starts a new one.
std::optional<std::string> NextFileOrEnd(bool convert);

// For a queue's worker done with its head: removes it, unless `again` (Loop
// is on and the file ended well) and no Stop (play queue) or Abort
// Conversion (convert queue) has come since the worker last looked. That
// flag is taken here, in the same step, so one that comes as the file ends
// is neither lost nor left for the next file. When the program quits
// (gQuit), empties both queues. Then as NextFileOrEnd.
std::optional<std::string> FinishHead(bool convert, bool again);

int InFiles();
int InPlays();

// The folders of the latest requests and the output folder, each ending in
// '/'. The browser sets them when it starts, the path fields change them,
// and the queues and workers write and read them.
std::string PlayFolder();
std::string InputFolder();
std::string OutputFolder();
void SetPlayFolder(const std::string& folder);
void SetInputFolder(const std::string& folder);
void SetOutputFolder(const std::string& folder);

// Workers started by the queues, for the program's end: waits at most
// `milliseconds` for both queues' workers to have ended; true if they have.
bool WaitForWorkersToEnd(int milliseconds);

}  // namespace vz
