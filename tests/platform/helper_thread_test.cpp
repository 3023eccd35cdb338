#include "platform/helper_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vz {
namespace {

// Posts of every size, one after another with the helper falling asleep
// between them: each task runs once, and none is lost to a wake-up that
// comes too early or too late.
TEST(HelperThreadTest, EveryTaskOfEveryPostRunsExactlyOnce) {
  const auto helper = HelperThread::TryStart();
  ASSERT_NE(helper, nullptr);
  for (int count : {1, 2, 3, 7, 64, 1000}) {
    for (int post = 0; post < 200; ++post) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      helper->Share(count, [&](int i) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
      for (int i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << count << " tasks, task " << i;
    }
  }
  helper->Share(0, [](int) { FAIL() << "no task was posted"; });
}

// The owner must never wait for the helper to take its share: here the
// helper, once inside a task, stays there until the owner has done every
// other task. An owner that waited for the helper's part would never return.
// The owner's first task waits for the helper to be inside one, so the helper
// does take part; and the helper's task outlasts the owner's, which must
// then sleep until it ends.
TEST(HelperThreadTest, TheOwnerDoesEveryTaskTheHelperHasNotStarted) {
  const auto helper = HelperThread::TryStart();
  ASSERT_NE(helper, nullptr);
  const std::thread::id owner = std::this_thread::get_id();
  constexpr int kTasks = 50;
  std::atomic<int> byOwner{0}, byHelper{0};
  std::atomic<bool> helperInside{false};
  helper->Share(kTasks, [&](int) {
    if (std::this_thread::get_id() == owner) {
      if (byOwner.load() == 0) helperInside.wait(false);
      byOwner.fetch_add(1);
      byOwner.notify_all();
    } else {
      byHelper.fetch_add(1);
      helperInside.store(true);
      helperInside.notify_all();
      for (int seen; (seen = byOwner.load()) != kTasks - 1;) byOwner.wait(seen);
      // Longer than the owner looks before it sleeps: it must be woken when
      // this task ends.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(byOwner.load(), kTasks - 1);
  EXPECT_EQ(byHelper.load(), 1);
  EXPECT_EQ(helper->TasksHelped(), 1);
}

// Two tasks that can only finish together: the helper takes the one the
// owner has not started, and they run at the same time.
TEST(HelperThreadTest, TheHelperTakesATaskTheOwnerHasNotStarted) {
  const auto helper = HelperThread::TryStart();
  ASSERT_NE(helper, nullptr);
  for (int post = 0; post < 100; ++post) {
    std::atomic<int> arrived{0};
    helper->Share(2, [&](int) {
      arrived.fetch_add(1);
      arrived.notify_all();
      for (int seen; (seen = arrived.load()) < 2;) arrived.wait(seen);
    });
    EXPECT_EQ(arrived.load(), 2);
  }
  EXPECT_EQ(helper->TasksHelped(), 100);
}

}  // namespace
}  // namespace vz
