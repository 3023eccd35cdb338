// The file queues, their counters, captions and folders, and the start and
// end of their workers.
#include "engine/file_queues.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/output_names.h"
#include "engine/workers.h"
#include "platform/audio_output.h"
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

bool Holds(const Queue& q, const FileList* ptr) {
  for (const FileList* e = q.head; e; e = e->Next) {
    if (e == ptr) return true;
  }
  return false;
}

void StartWorker(void (*body)()) {
  std::thread([body] {
    body();
    ReleaseAudioThreadState();
    Queues& s = State();
    std::lock_guard lock(s.mutex);
    --s.liveThreads;
    s.workerEnded.notify_all();
  }).detach();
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
      gCancel.store(1, std::memory_order_relaxed);
    }
    Link(&q, entry);
    (convert ? s.inputFolder : s.playFolder) = DirectoryPart(FileName);
    if (!q.served) {
      q.served = start = true;
      ++s.liveThreads;
    }
  }
  for (FileList* e : replaced) delete e;
  if (convert) {
    SetInFiles();
  } else {
    SetInPlays();
  }
  if (start) StartWorker(convert ? kuvconvert : kuvplay);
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

void ClearFileList() {
  while (FileList* head = FirstFile()) DeQFile(head);
  while (FileList* head = FirstPlay()) DeQFile(head);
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

FileList* FirstFile() {
  std::lock_guard lock(State().mutex);
  return State().convert.head;
}

FileList* FirstPlay() {
  std::lock_guard lock(State().mutex);
  return State().play.head;
}

std::optional<std::string> NextFileOrEnd(bool convert) {
  Queues& s = State();
  std::lock_guard lock(s.mutex);
  Queue& q = convert ? s.convert : s.play;
  if (!q.head) {
    q.served = false;
    return std::nullopt;
  }
  return q.head->lpFileName;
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
