// The helper's loop. The helper sleeps on the post counter; a post bumps it
// and wakes the helper, which then takes tasks until none is left and goes
// back to sleep. It never polls: on a machine whose cores are all busy a
// polling helper takes the time the owner and other programs need, and
// one that is not scheduled would hold up an owner waiting for it.
//
// The owner waits only when its last task is done and the helper is still
// inside one of its own: briefly spinning there, since a task takes tens
// or hundreds of microseconds, then sleeping on the done count.
#include "platform/helper_thread.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vz {
namespace {

constexpr std::uint64_t kNextMask = 0xffff;
constexpr int kCountShift = 16;
constexpr int kPostShift = 32;
constexpr auto kSpinFor = std::chrono::microseconds(50);

int NextOf(std::uint64_t word) {
  return static_cast<int>(word & kNextMask);
}
int CountOf(std::uint64_t word) {
  return static_cast<int>((word >> kCountShift) & kNextMask);
}

// Waits until `done()`, which only a change of `word` makes true: spinning
// at first, since a task takes tens or hundreds of microseconds, then
// sleeping on the word.
template <class Done>
void SpinThenWait(WaitWord& word, Done done, std::chrono::steady_clock::time_point from) {
  for (int seen = word.value().load(std::memory_order_acquire); !done();
       seen = word.value().load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() < from + kSpinFor) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      continue;
    }
    word.SleepWhile(seen);
  }
}

}  // namespace

std::shared_ptr<HelperThread> HelperThread::TryStart() {
  try {
    return std::make_shared<HelperThread>();
  } catch (const std::system_error&) {
    return nullptr;
  }
}

HelperThread::HelperThread() : thread_(&HelperThread::Serve, this) {}

HelperThread::~HelperThread() {
  quit_.store(true, std::memory_order_relaxed);
  posted_.value().fetch_add(1, std::memory_order_release);
  posted_.WakeAll();
  thread_.join();
}

int HelperThread::Claim() {
  std::uint64_t word = claim_.load(std::memory_order_acquire);
  while (NextOf(word) < CountOf(word)) {
    if (claim_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      return NextOf(word);
    }
  }
  return -1;
}

int HelperThread::WorkOnPost(bool helper) {
  int ran = 0;
  for (int i; (i = Claim()) >= 0; ++ran) {
    // A task taken is of the current post, which cannot end before the
    // task does: the pointer and the chain count read here are that post's.
    const int chains = chains_.load(std::memory_order_relaxed);
    if (i >= chains) {
      const Nanoseconds waited = AwaitEnded(i - chains);
      if (!helper) chainWaits_ += waited;
    }
    (*task_.load(std::memory_order_acquire))(i);
    WaitWord& ended = ended_[static_cast<std::size_t>(i)];
    ended.value().store(1, std::memory_order_release);
    ended.WakeAll();
    if (helper) helped_.fetch_add(1, std::memory_order_relaxed);
    done_.value().fetch_add(1, std::memory_order_acq_rel);
    if (helper) done_.WakeAll();
  }
  return ran;
}

HelperThread::Nanoseconds HelperThread::AwaitEnded(int i) {
  WaitWord& ended = ended_[static_cast<std::size_t>(i)];
  if (ended.value().load(std::memory_order_acquire) != 0) return Nanoseconds::zero();
  const auto start = std::chrono::steady_clock::now();
  SpinThenWait(
      ended, [&] { return ended.value().load(std::memory_order_acquire) != 0; }, start);
  return std::chrono::steady_clock::now() - start;
}

void HelperThread::ShareChains(int count, int chains, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (resting_ > 0) {
    --resting_;
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // No task runs between posts, so the marks may be renewed here.
  if (ended_.size() < static_cast<std::size_t>(count)) {
    ended_ = std::vector<WaitWord>(static_cast<std::size_t>(count));
  }
  for (int i = 0; i < count; ++i) {
    ended_[static_cast<std::size_t>(i)].value().store(0, std::memory_order_relaxed);
  }
  chainWaits_ = Nanoseconds::zero();
  const std::uint64_t post = (claim_.load(std::memory_order_relaxed) >> kPostShift) + 1;
  task_.store(&task, std::memory_order_relaxed);
  chains_.store(std::max(chains, 1), std::memory_order_relaxed);
  done_.value().store(0, std::memory_order_relaxed);
  claim_.store(post << kPostShift | std::uint64_t(count) << kCountShift, std::memory_order_release);
  posted_.value().fetch_add(1, std::memory_order_release);
  posted_.WakeAll();

  const int mine = WorkOnPost(false);
  const auto worked = Clock::now();
  SpinThenWait(
      done_, [&] { return done_.value().load(std::memory_order_acquire) == count; }, worked);
  const auto ended = Clock::now();
  // Time spent inside tasks waiting on a chain was waiting, not work.
  Account(count - mine, mine, worked - start - chainWaits_, ended - worked + chainWaits_);
}

void HelperThread::Account(int helped, int mine, Nanoseconds worked, Nanoseconds waited) {
  // The owner's own tasks tell what the helper's would have cost it.
  if (mine > 0) gain_ += worked * helped / mine;
  gain_ -= waited;
  if (++postsCounted_ < kPostsPerVerdict) return;
  if (gain_ < Nanoseconds::zero()) {
    resting_ = restFor_;
    restFor_ = std::min(2 * restFor_, kLongestRest);
  } else {
    // Slowly back: on a busy machine most runs of posts go well, and the
    // one in a few that does not costs milliseconds.
    restFor_ = std::max(kFirstRest, restFor_ - kFirstRest);
  }
  gain_ = Nanoseconds::zero();
  postsCounted_ = 0;
}

void HelperThread::Serve() {
  int seen = 0;
  for (;;) {
    while (posted_.value().load(std::memory_order_acquire) == seen) posted_.SleepWhile(seen);
    seen = posted_.value().load(std::memory_order_acquire);
    if (quit_.load(std::memory_order_relaxed)) return;
    WorkOnPost(true);
  }
}

}  // namespace vz
