#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>

#include "core/async/ManualExecutor.h"
#include "tests/ui/QtTestApp.h"
#include "ui/kit/Timeline.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

TEST(Timeline, EverySecondFromTheMomentItIsMadeWithoutDrift) {
  testing::qtApp();
  ManualExecutor executor;
  executor.advanceBy(250ms);
  Timeline line(executor, Timeline::Schedule::everySecond);
  QSignalSpy ticked(&line, &Timeline::ticked);
  executor.advanceBy(999ms);
  EXPECT_EQ(ticked.count(), 0);
  executor.advanceBy(1ms);
  EXPECT_EQ(ticked.count(), 1);
  executor.advanceBy(3s);
  EXPECT_EQ(line.ticks(), 4u);
}

TEST(Timeline, EveryMinuteAtTheStartOfTheWallClocksMinute) {
  testing::qtApp();
  ManualExecutor executor;
  Date wall{1797516350 - kReferenceDateOffset};  // 14:05:50
  auto pass = [&](std::chrono::seconds d) {
    wall.secondsSinceReference += double(d.count());
    executor.advanceBy(d);
  };
  Timeline line(executor, Timeline::Schedule::everyMinute, [&] { return wall; });
  pass(9s);
  EXPECT_EQ(line.ticks(), 0u);
  pass(1s);  // 14:06:00
  EXPECT_EQ(line.ticks(), 1u);
  pass(60s);  // 14:07:00
  EXPECT_EQ(line.ticks(), 2u);
  // Set back 30 s: the tick already due comes at 14:07:30 by the new clock, the next at 14:08.
  wall.secondsSinceReference -= 30;
  pass(60s);
  EXPECT_EQ(line.ticks(), 3u);
  pass(29s);
  EXPECT_EQ(line.ticks(), 3u);
  pass(1s);
  EXPECT_EQ(line.ticks(), 4u);
}

TEST(Timeline, ItsTimerEndsWithIt) {
  testing::qtApp();
  ManualExecutor executor;
  {
    Timeline line(executor, Timeline::Schedule::everySecond);
    EXPECT_EQ(executor.pending(), 1u);
  }
  EXPECT_EQ(executor.pending(), 0u);
}

}  // namespace
}  // namespace vuro
