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
// owner has not started, and they run at the same time. Each helper gets
// fewer posts than decide whether it is worth waking, so none is rested.
TEST(HelperThreadTest, TheHelperTakesATaskTheOwnerHasNotStarted) {
  for (int round = 0; round < 12; ++round) {
    const auto helper = HelperThread::TryStart();
    ASSERT_NE(helper, nullptr);
    for (int post = 0; post < HelperThread::kPostsPerVerdict; ++post) {
      std::atomic<int> arrived{0};
      helper->Share(2, [&](int) {
        arrived.fetch_add(1);
        arrived.notify_all();
        for (int seen; (seen = arrived.load()) < 2;) arrived.wait(seen);
      });
      EXPECT_EQ(arrived.load(), 2);
    }
    EXPECT_EQ(helper->TasksHelped(), HelperThread::kPostsPerVerdict);
  }
}

// Tasks in chains: each starts only after the one before it in its chain
// has ended, on whichever thread, and each still runs once. Here the helper
// is held inside task 1 until the owner has run task 2, so the owner, taking
// task 3 next, must sleep until task 1 ends; the other posts let the two
// threads meet the chains wherever their timing puts them.
TEST(HelperThreadTest, ATaskInAChainStartsOnlyOnceTheOneBeforeItHasEnded) {
  const auto helper = HelperThread::TryStart();
  ASSERT_NE(helper, nullptr);
  const std::thread::id owner = std::this_thread::get_id();
  std::atomic<bool> helperInside{false};
  std::atomic<bool> ownerRanTask2{false};
  std::vector<std::atomic<int>> ended(4);
  std::atomic<bool> inOrder{true};
  helper->ShareChains(4, 2, [&](int i) {
    if (i >= 2 && ended[i - 2].load() == 0) inOrder.store(false);
    const bool onOwner = std::this_thread::get_id() == owner;
    if (i == 0 && onOwner) helperInside.wait(false);
    if (i == 1 && !onOwner) {
      helperInside.store(true);
      helperInside.notify_all();
      ownerRanTask2.wait(false);
      // Longer than a waiting thread spins: it must be woken.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (i == 2) {
      ownerRanTask2.store(true);
      ownerRanTask2.notify_all();
    }
    ended[i].store(1);
  });
  EXPECT_TRUE(inOrder.load());
  EXPECT_EQ(helper->TasksHelped(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ended[i].load(), 1) << "task " << i;

  for (int chains : {1, 2, 3, 16}) {
    for (int post = 0; post < 100; ++post) {
      const int count = chains * (1 + post % 9);
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
      helper->ShareChains(count, chains, [&](int i) {
        if (i >= chains && runs[i - chains].load() != 1) inOrder.store(false);
        // Uneven work, so the threads overtake each other.
        for (volatile int spin = 0; spin < (i * 7919) % 5000;) spin = spin + 1;
        runs[i].fetch_add(1);
      });
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(runs[i].load(), 1) << chains << " chains, task " << i;
    }
  }
  EXPECT_TRUE(inOrder.load());
}

// A helper that keeps its owner waiting (here: inside each post's task far
// longer than its late start saved) is left asleep for the next posts,
// whose tasks all run on the owner's thread; then it is tried again.
TEST(HelperThreadTest, AHelperThatCostsMoreThanItSavesIsRestedAndThenTriedAgain) {
  const auto helper = HelperThread::TryStart();
  ASSERT_NE(helper, nullptr);
  const std::thread::id owner = std::this_thread::get_id();
  // The owner's task returns as soon as the helper is inside the other one,
  // which then keeps the owner waiting for 30 ms.
  const auto slowHelper = [&] {
    std::atomic<bool> helperInside{false};
    helper->Share(2, [&](int) {
      if (std::this_thread::get_id() == owner) {
        helperInside.wait(false);
      } else {
        helperInside.store(true);
        helperInside.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
    });
  };
  for (int post = 0; post < HelperThread::kPostsPerVerdict; ++post) slowHelper();
  ASSERT_EQ(helper->TasksHelped(), HelperThread::kPostsPerVerdict);

  // Resting, the helper is not woken: the first and the last post of the
  // rest give it a tenth of a second to join in, which it would use.
  for (int post = 0; post < HelperThread::kFirstRest; ++post) {
    const bool watched = post == 0 || post == HelperThread::kFirstRest - 1;
    std::atomic<int> onOwner{0};
    std::atomic<bool> helperJoined{false};
    helper->Share(64, [&](int i) {
      if (std::this_thread::get_id() != owner) {
        helperJoined.store(true);
        helperJoined.notify_all();
        return;
      }
      onOwner.fetch_add(1);
      if (i == 0 && watched) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!helperJoined.load() && std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
      }
    });
    EXPECT_EQ(onOwner.load(), 64) << "post " << post << " of the rest";
  }
  EXPECT_EQ(helper->TasksHelped(), HelperThread::kPostsPerVerdict);

  // Tried again: the helper takes part in the next post.
  slowHelper();
  EXPECT_EQ(helper->TasksHelped(), HelperThread::kPostsPerVerdict + 1);
}

// Time the owner spends inside a post waiting on a chain for a task the
// helper holds is waiting, not work: here the helper keeps its first task
// of each post for 30 ms, and the owner, once it has seen the helper start,
// soon needs that task's successor. Such posts rest the helper.
TEST(HelperThreadTest, WaitingOnAChainCountsAgainstTheHelper) {
  const auto helper = HelperThread::TryStart();
  ASSERT_NE(helper, nullptr);
  const std::thread::id owner = std::this_thread::get_id();
  for (int post = 0; post < HelperThread::kPostsPerVerdict; ++post) {
    std::atomic<bool> ownerStarted{false}, helperStarted{false}, helperInside{false};
    helper->ShareChains(4, 2, [&](int) {
      if (std::this_thread::get_id() == owner) {
        if (!ownerStarted.exchange(true)) helperInside.wait(false);
      } else if (!helperStarted.exchange(true)) {
        helperInside.store(true);
        helperInside.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
    });
  }
  // Resting: the next post's tasks all run on the owner.
  const std::int64_t helped = helper->TasksHelped();
  std::atomic<int> onOwner{0};
  helper->ShareChains(4, 2, [&](int) {
    if (std::this_thread::get_id() == owner) onOwner.fetch_add(1);
  });
  EXPECT_EQ(onOwner.load(), 4);
  EXPECT_EQ(helper->TasksHelped(), helped);
}

}  // namespace
}  // namespace vz
