// Ordered work on a few threads.
#include "cli/in_order.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace vz::cli {

// Each thread takes the next unclaimed item; finish runs on the calling thread in item order, each
// only after that item's work returns, so a finished item 3 waits for item 1.
void RunInOrder(std::size_t items, int threads, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& finish) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<bool> finished(items, false);
  std::size_t next = 0;
  const auto worker = [&] {
    for (;;) {
      std::size_t item;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (next == items) return;
        item = next++;
      }
      work(item);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        finished[item] = true;
      }
      // notify_all, since the caller waits for one particular item.
      changed.notify_all();
    }
  };
  const auto count = static_cast<std::size_t>(std::max(threads, 1));
  std::vector<std::thread> pool;
  // threads below 1 count as 1, and there are never more threads than items; zero items start
  // none.
  for (std::size_t t = 0; t < std::min(count, items); ++t) pool.emplace_back(worker);
  for (std::size_t item = 0; item < items; ++item) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return finished[item]; });
    }
    finish(item);
  }
  for (std::thread& t : pool) t.join();
}

// passed_ moves to the first item still pending, or to the size when none is.
void NameClaims::Pass() {
  while (passed_ < state_.size() && state_[passed_] != kPending) ++passed_;
}

void NameClaims::Claim(std::size_t item, const std::string& name) {
  // Two spellings of one path are one name.
  std::error_code ignored;
  const std::string same = std::filesystem::absolute(name, ignored).lexically_normal().string();
  std::unique_lock<std::mutex> lock(mutex_);
  // Claims go in item order: each waits until every earlier item has claimed or finished.
  changed_.wait(lock, [&] { return passed_ >= item; });
  names_[item] = same;
  state_[item] = kClaimed;
  Pass();
  changed_.notify_all();
  // It then waits while an earlier item holds the same name, until that item's Finish; if items 0
  // and 2 share an output, 2 waits for 0.
  changed_.wait(lock, [&] {
    for (std::size_t earlier = 0; earlier < item; ++earlier) {
      if (state_[earlier] == kClaimed && names_[earlier] == same) return false;
    }
    return true;
  });
}

void NameClaims::Finish(std::size_t item) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Finishing also passes the item, so a file that fails before naming its output does not hold
    // up later claims.
    state_[item] = kFinished;
    Pass();
  }
  changed_.notify_all();
}

}  // namespace vz::cli
