#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/async/ManualExecutor.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

class ManualExecutorTest : public ::testing::Test {
 protected:
  Duration elapsed() const { return executor.now() - TimePoint{}; }

  ManualExecutor executor;
  std::vector<std::string> ran;
};

TEST_F(ManualExecutorTest, PostsRunInOrderNeverInlineAndBeforeDueTimers) {
  TimerHandle timer = executor.postAfter(0ms, [this] { ran.push_back("timer"); });
  executor.post([this] {
    ran.push_back("a");
    executor.post([this] { ran.push_back("c"); });
  });
  executor.post([this] { ran.push_back("b"); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(executor.pending(), 3u);
  EXPECT_EQ(executor.runUntilIdle(), 4u);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "timer"}));
  EXPECT_EQ(executor.pending(), 0u);
}

TEST_F(ManualExecutorTest, TimersRunByDueThenPostingOrderAtTheirDueTime) {
  struct Case {
    const char* name;
    Duration delay;
  };
  const std::vector<Case> cases = {{"30", 30ms}, {"10a", 10ms}, {"20", 20ms}, {"10b", 10ms}, {"0", 0ms}};
  std::vector<TimerHandle> timers;
  std::vector<Duration> times;
  for (const Case& c : cases) {
    timers.push_back(executor.postAfter(c.delay, [this, &times, name = c.name] {
      ran.push_back(name);
      times.push_back(elapsed());
    }));
  }
  executor.advanceBy(1s);
  EXPECT_EQ(ran, (std::vector<std::string>{"0", "10a", "10b", "20", "30"}));
  EXPECT_EQ(times, (std::vector<Duration>{0ms, 10ms, 10ms, 20ms, 30ms}));
  EXPECT_EQ(elapsed(), 1s);
}

TEST_F(ManualExecutorTest, AdvanceStopsExactlyAtTheBoundary) {
  TimerHandle hold = executor.postAfter(300ms, [this] { ran.push_back("hold"); });
  executor.advanceBy(299ms);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(hold.pending());
  executor.advanceBy(1ms);
  EXPECT_EQ(ran, std::vector<std::string>{"hold"});
  EXPECT_FALSE(hold.pending());
  EXPECT_EQ(elapsed(), 300ms);
}

TEST_F(ManualExecutorTest, TimersArmedByTimersRunWithinTheSameAdvance) {
  // A one-second poll re-arming itself, and what each tick posts.
  std::vector<Duration> ticks;
  TimerHandle poll;
  std::function<void()> tick = [&] {
    ticks.push_back(elapsed());
    executor.post([this] { ran.push_back("posted"); });
    poll = executor.postAfter(1s, tick);
  };
  poll = executor.postAfter(1s, tick);
  executor.advanceBy(3500ms);
  EXPECT_EQ(ticks, (std::vector<Duration>{1s, 2s, 3s}));
  EXPECT_EQ(ran.size(), 3u);
  EXPECT_EQ(elapsed(), 3500ms);
  executor.advanceTo(TimePoint{} + 4s);
  EXPECT_EQ(ticks.size(), 4u);
  executor.advanceTo(TimePoint{} + 1s);  // the clock never goes back
  EXPECT_EQ(elapsed(), 4s);
}

TEST_F(ManualExecutorTest, HandleCancelsWhenCancelledReassignedOrDestroyed) {
  auto captured = std::make_shared<int>(0);
  TimerHandle cancelled = executor.postAfter(10ms, [this, captured] { ran.push_back("cancelled"); });
  TimerHandle reassigned = executor.postAfter(10ms, [this] { ran.push_back("reassigned-old"); });
  { TimerHandle dropped = executor.postAfter(10ms, [this] { ran.push_back("dropped"); }); }
  executor.postAfter(10ms, [this] { ran.push_back("detached"); }).detach();
  EXPECT_EQ(executor.pending(), 3u);

  cancelled.cancel();
  EXPECT_EQ(captured.use_count(), 1) << "cancelling frees what the closure captured";
  EXPECT_FALSE(cancelled.pending());
  reassigned = executor.postAfter(10ms, [this] { ran.push_back("reassigned-new"); });
  executor.advanceBy(10ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"detached", "reassigned-new"}));
  EXPECT_EQ(executor.pending(), 0u);
  reassigned.cancel();  // after it ran: nothing happens
  EXPECT_FALSE(reassigned.pending());
}

TEST(ManualExecutorLifetimeTest, HandleOutlivesItsExecutor) {
  auto captured = std::make_shared<int>(0);
  TimerHandle timer;
  {
    ManualExecutor executor;
    timer = executor.postAfter(1s, [captured] {});
    EXPECT_TRUE(timer.pending());
  }
  EXPECT_FALSE(timer.pending());
  EXPECT_EQ(captured.use_count(), 1);
  timer.cancel();
}

TEST_F(ManualExecutorTest, PostIsSafeFromOtherThreads) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 500;
  std::vector<std::vector<int>> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([this, t, &seen] {
        for (int i = 0; i < kPosts; ++i) executor.post([t, i, &seen] { seen[t].push_back(i); });
      });
    }
  }
  EXPECT_EQ(executor.runUntilIdle(), std::size_t{kThreads * kPosts});
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), std::size_t{kPosts});
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end())) << "each thread's posts keep their order";
  }
}

}  // namespace
}  // namespace vuro
