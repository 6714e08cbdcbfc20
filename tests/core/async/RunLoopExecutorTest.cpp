#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/async/RunLoopExecutor.h"
#include "core/async/WorkerPool.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

TEST(RunLoopExecutorTest, RunsWhatOtherThreadsPostUntilQuit) {
  RunLoopExecutor loop;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> seen;
  bool allOnMain = true;
  std::jthread worker([&] {
    for (int i = 0; i < 100; ++i) {
      loop.post([&, i] {
        seen.push_back(i);
        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        if (i == 99) loop.quit();
      });
    }
  });
  loop.run();
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(allOnMain);
}

TEST(RunLoopExecutorTest, TimersRunInDueOrderAndCancelledOnesNever) {
  RunLoopExecutor loop;
  std::vector<std::string> ran;
  auto quitWhenBothSeen = [&] {
    if (std::count(ran.begin(), ran.end(), "late") + std::count(ran.begin(), ran.end(), "posted") == 2) loop.quit();
  };
  TimerHandle late = loop.postAfter(20ms, [&] {
    ran.push_back("late");
    quitWhenBothSeen();
  });
  TimerHandle first = loop.postAfter(0ms, [&] { ran.push_back("first"); });
  TimerHandle second = loop.postAfter(0ms, [&] { ran.push_back("second"); });
  TimerHandle cancelled = loop.postAfter(5ms, [&] { ran.push_back("cancelled"); });
  cancelled.cancel();
  // A timer armed from another thread wakes a loop that is waiting for a later one.
  std::jthread worker([&] {
    loop.post([&] {
      ran.push_back("posted");
      quitWhenBothSeen();
    });
  });
  loop.run();
  ASSERT_EQ(ran.size(), 4u);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "cancelled"), 0);
  EXPECT_LT(std::find(ran.begin(), ran.end(), "first"), std::find(ran.begin(), ran.end(), "second"));
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "posted"), 1);
}

TEST(RunLoopExecutorTest, QuitBeforeRunReturnsAtOnceAndLeavesWorkQueued) {
  RunLoopExecutor loop;
  int ran = 0;
  loop.post([&] { ++ran; });
  loop.quit();
  loop.run();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(loop.runUntilIdle(), 1u);
  EXPECT_EQ(ran, 1);
}

TEST(WorkerPoolTest, RunsJobsInOrderAndFinishesQueuedOnesAtShutdown) {
  std::vector<int> done;
  std::mutex mutex;
  WorkerPool pool(1);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(pool.submit([&, i] {
      std::lock_guard lock(mutex);
      done.push_back(i);
    }));
  }
  pool.shutdown();
  ASSERT_EQ(done.size(), 50u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_FALSE(pool.submit([&] { done.push_back(-1); }));
  pool.shutdown();
  EXPECT_EQ(done.size(), 50u);
}

TEST(WorkerPoolTest, SpreadsJobsOverItsThreads) {
  WorkerPool pool(3);
  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  std::vector<std::thread::id> ids;
  // Each job waits for the other two, so only three distinct threads can finish them.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.submit([&] {
      std::unique_lock lock(mutex);
      ids.push_back(std::this_thread::get_id());
      ++started;
      cv.notify_all();
      cv.wait(lock, [&] { return started == 3; });
    }));
  }
  pool.shutdown();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()) - ids.begin(), 3);
}

}  // namespace
}  // namespace vuro
