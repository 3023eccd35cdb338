// The file queues, their counters, captions and folders, and the start and
// end of their workers.
#include "engine/file_queues.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/output_names.h"
#include "engine/workers.h"
#include "platform/audio_output.h"
#include "platform/detached_thread.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "platform/window_services.h"

namespace vz {
namespace {

struct Queue {
  FileList* head = nullptr;
  FileList* tail = nullptr;
  int count = 0;
  // A worker serves the queue. Set by EnQFile when it starts one, cleared by
  // the worker when it finds the queue empty, both under the lock: a file
  // queued as the worker ends either is seen by it or starts a new one.
  bool served = false;
  // The head was replaced by a play request and is being stopped: the
  // caption no longer counts it.
  bool headLeaving = false;
};

struct Queues {
  std::mutex mutex;
  std::condition_variable workerEnded;
  Queue convert, play;
  int liveThreads = 0;  // worker threads not yet returned
  std::string playFolder, inputFolder, outputFolder;
};

Queues& State() {
  static Queues* queues = new Queues;  // never destroyed: detached workers may outlive main
  return *queues;
}

void Link(Queue* q, FileList* entry) {
  entry->Last = q->tail;
  entry->Next = nullptr;
  if (q->tail) {
    q->tail->Next = entry;
  } else {
    q->head = entry;
  }
  q->tail = entry;
  ++q->count;
}

// Unlinks `ptr` from `q`, which holds it. Returns true when it was the head.
bool Unlink(Queue* q, FileList* ptr) {
  const bool wasHead = q->head == ptr;
  if (ptr->Last) ptr->Last->Next = ptr->Next;
  if (ptr->Next) ptr->Next->Last = ptr->Last;
  if (q->head == ptr) {
    q->head = ptr->Next;
    q->headLeaving = false;
  }
  if (q->tail == ptr) q->tail = ptr->Last;
  --q->count;
  return wasHead;
}

// Unlinks every entry of `q` into `taken`.
void TakeAll(Queue* q, std::vector<FileList*>* taken) {
  while (q->head) {
    taken->push_back(q->head);
    Unlink(q, q->head);
  }
}

bool Holds(const Queue& q, const FileList* ptr) {
  for (const FileList* e = q.head; e; e = e->Next) {
    if (e == ptr) return true;
  }
  return false;
}

// The name of the head, or nothing when the queue is empty: its worker then
// ends, and the next request starts a new one. Called under the lock.
std::optional<std::string> HeadOrEnd(Queue* q) {
  if (!q->head) {
    q->served = false;
    return std::nullopt;
  }
  return q->head->lpFileName;
}

// Who ends a file before its end: Stop (or a play request that replaces
// it) for the play queue, Abort Conversion for the convert queue.
std::atomic<int>& StopFlagOf(bool convert) {
  return convert ? gCancelComp : gCancel;
}

void WorkerEnded() {
  Queues& s = State();
  std::lock_guard lock(s.mutex);
  --s.liveThreads;
  s.workerEnded.notify_all();
}

// Starts the worker of the queue that EnQFile has just marked as served.
// When the system will not start a thread, the files the worker was to
// serve leave the queue, each reported with the system's reason, and the
// next request tries again.
void StartWorker(bool convert) {
  const std::error_code err = StartDetachedThread([convert] {
    convert ? kuvconvert() : kuvplay();
    ReleaseAudioThreadState();
    WorkerEnded();
  });
  if (!err) return;
  Queues& s = State();
  std::vector<FileList*> refused;
  {
    std::lock_guard lock(s.mutex);
    Queue& q = convert ? s.convert : s.play;
    TakeAll(&q, &refused);
    q.served = false;
  }
  WorkerEnded();
  if (convert) {
    SetInFiles();
  } else {
    SetInPlays();
  }
  for (FileList* e : refused) {
    ShowReport("vezazi",
               std::string(convert ? "Cannot start converting " : "Cannot start playing ") +
                   e->lpFileName + ": " + err.message());
    delete e;
  }
}

}  // namespace

void EnQFile(const std::string& FileName, int px, int py, int convert) {
  auto* entry = new FileList;
  entry->lpFileName = FileName;
  entry->x = px;
  entry->y = py;
  entry->convert = convert;
  const bool keep = IsSet(gRButDown);
  Queues& s = State();
  bool start = false;
  std::vector<FileList*> replaced;
  {
    std::lock_guard lock(s.mutex);
    Queue& q = convert ? s.convert : s.play;
    // A single play request replaces the file playing and those waiting,
    // unless the right button was held or it is one of a drop of several.
    if (!convert && q.head && !keep && TotalNumOfFiles.load(std::memory_order_relaxed) <= 1) {
      while (q.tail != q.head) {
        replaced.push_back(q.tail);
        Unlink(&q, q.tail);
      }
      q.headLeaving = true;
      RaiseFlag(gCancel);
    }
    Link(&q, entry);
    (convert ? s.inputFolder : s.playFolder) = DirectoryPart(FileName);
    if (!q.served) {
      q.served = start = true;
      ++s.liveThreads;
      // Nothing was playing (converting): a Stop (Abort) pressed meanwhile
      // was for nothing, and must not end this file.
      StopFlagOf(convert).store(0);
    }
  }
  for (FileList* e : replaced) delete e;
  if (convert) {
    SetInFiles();
  } else {
    SetInPlays();
  }
  if (start) StartWorker(convert);
}

void DeQFile(FileList* ptr) {
  if (!ptr) return;
  Queues& s = State();
  bool convertHead = false, playHead = false;
  {
    std::lock_guard lock(s.mutex);
    if (Holds(s.convert, ptr)) {
      convertHead = Unlink(&s.convert, ptr);
    } else if (Holds(s.play, ptr)) {
      playHead = Unlink(&s.play, ptr);
    } else {
      return;
    }
  }
  delete ptr;
  if (convertHead) SetInFiles();
  if (playHead) SetInPlays();
}

void SetInPlays() {
  int n;
  {
    std::lock_guard lock(State().mutex);
    n = State().play.count - (State().play.headLeaving ? 1 : 0);
  }
  ShowControlText(kPlayButton, n > 1 ? "Play [" + std::to_string(n) + "]" : "Play");
}

void SetInFiles() {
  const int n = InFiles();
  ShowControlText(kConvertButton, n != 0 ? "Conv [" + std::to_string(n) + "]" : "Convert");
}

FileList* FirstPlay() {
  std::lock_guard lock(State().mutex);
  return State().play.head;
}

std::optional<std::string> NextFileOrEnd(bool convert) {
  Queues& s = State();
  std::lock_guard lock(s.mutex);
  return HeadOrEnd(convert ? &s.convert : &s.play);
}

std::optional<std::string> FinishHead(bool convert, bool again) {
  Queues& s = State();
  std::vector<FileList*> removed;
  std::optional<std::string> next;
  bool convertShrank = false, playShrank = false;
  {
    std::lock_guard lock(s.mutex);
    Queue& q = convert ? s.convert : s.play;
    const bool stopped = StopFlagOf(convert).exchange(0) != 0;
    if (IsSet(gQuit)) {
      convertShrank = s.convert.head != nullptr;
      playShrank = s.play.head != nullptr;
      TakeAll(&s.convert, &removed);
      TakeAll(&s.play, &removed);
    } else if (q.head && (!again || stopped)) {
      (convert ? convertShrank : playShrank) = true;
      removed.push_back(q.head);
      Unlink(&q, q.head);
    }
    next = HeadOrEnd(&q);
  }
  for (FileList* e : removed) delete e;
  if (convertShrank) SetInFiles();
  if (playShrank) SetInPlays();
  return next;
}

int InFiles() {
  std::lock_guard lock(State().mutex);
  return State().convert.count;
}

int InPlays() {
  std::lock_guard lock(State().mutex);
  return State().play.count;
}

std::string PlayFolder() {
  std::lock_guard lock(State().mutex);
  return State().playFolder;
}

std::string InputFolder() {
  std::lock_guard lock(State().mutex);
  return State().inputFolder;
}

std::string OutputFolder() {
  std::lock_guard lock(State().mutex);
  return State().outputFolder;
}

void SetPlayFolder(const std::string& folder) {
  std::lock_guard lock(State().mutex);
  State().playFolder = folder;
}

void SetInputFolder(const std::string& folder) {
  std::lock_guard lock(State().mutex);
  State().inputFolder = folder;
}

void SetOutputFolder(const std::string& folder) {
  std::lock_guard lock(State().mutex);
  State().outputFolder = folder;
}

bool WaitForWorkersToEnd(int milliseconds) {
  Queues& s = State();
  std::unique_lock lock(s.mutex);
  return s.workerEnded.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [&] { return s.liveThreads == 0; });
}

}  // namespace vz
