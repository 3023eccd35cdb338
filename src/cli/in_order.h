// Work on several threads that the user sees as if done one item at a time:
// items start in the order given, and their results come out in that order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vz::cli {

// Runs work(i) for every i below `items` on up to `threads` threads, taking
// the items in order, and calls finish(i) on the calling thread in order of
// i, each as soon as item i and every item before it are done.
void RunInOrder(std::size_t items, int threads, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& finish);

// Output names claimed as if one item ran at a time: Claim returns once
// every earlier item has claimed its name or finished, and every earlier
// item that claimed the same name has finished, so whether the name is
// taken is decided as it would be in turn. Finish must be called for every
// item, claimed or not.
class NameClaims {
 public:
  explicit NameClaims(std::size_t items) : state_(items, kPending), names_(items) {}
  void Claim(std::size_t item, const std::string& name);
  void Finish(std::size_t item);

 private:
  enum State { kPending, kClaimed, kFinished };
  void Pass();  // moves passed_ over the items that are no longer pending

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> state_;
  std::vector<std::string> names_;
  std::size_t passed_ = 0;  // every item below this has claimed or finished
};

}  // namespace vz::cli
