// What every Executor promises, checked on each backend: the manual executor of tests (virtual
// clock), the run loop of the command line and the Qt event loop of the desktop application.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/async/ManualExecutor.h"
#include "core/async/RunLoopExecutor.h"
#include "platform/qt/QtExecutor.h"
#include "tests/support/Async.h"

namespace vuro::testing {
namespace {

using namespace std::chrono_literals;

// Each driver runs its executor until a condition holds or a limit passes; the manual one
// moves its virtual clock, the others wait in real time.
struct Driver {
  virtual ~Driver() = default;
  virtual Executor& executor() = 0;
  virtual bool runUntil(const std::function<bool()>& done, Duration limit) = 0;
};

struct ManualDriver final : Driver {
  ManualExecutor manual;
  Executor& executor() override { return manual; }
  bool runUntil(const std::function<bool()>& done, Duration limit) override {
    for (auto end = manual.now() + limit; !done() && manual.now() < end;) {
      manual.runUntilIdle();
      if (!done()) manual.advanceBy(1ms);
    }
    manual.runUntilIdle();
    return done();
  }
};

struct RunLoopDriver final : Driver {
  RunLoopExecutor loop;
  Executor& executor() override { return loop; }
  bool runUntil(const std::function<bool()>& done, Duration limit) override {
    return testing::runUntil(loop, done, std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  }
};

struct QtDriver final : Driver {
  static QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "vuro_platform_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);  // one per process, kept
    return *app;
  }
  QtDriver() { application(); }
  QtExecutor qt;
  Executor& executor() override { return qt; }
  bool runUntil(const std::function<bool()>& done, Duration limit) override {
    for (auto end = Clock::now() + limit; !done() && Clock::now() < end;)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
  }
};

struct Backend {
  const char* name;
  std::function<std::unique_ptr<Driver>()> make;
};

class ExecutorContract : public ::testing::TestWithParam<Backend> {
 protected:
  Executor& executor() { return m_driver->executor(); }
  bool runUntil(const std::function<bool()>& done, Duration limit = 2s) { return m_driver->runUntil(done, limit); }

  std::unique_ptr<Driver> m_driver = GetParam().make();
};

INSTANTIATE_TEST_SUITE_P(
    Backends, ExecutorContract,
    ::testing::Values(Backend{"Manual", [] { return std::unique_ptr<Driver>(new ManualDriver); }},
                      Backend{"RunLoop", [] { return std::unique_ptr<Driver>(new RunLoopDriver); }},
                      Backend{"Qt", [] { return std::unique_ptr<Driver>(new QtDriver); }}),
    [](const ::testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

TEST_P(ExecutorContract, PostNeverRunsInlineAndKeepsTheOrder) {
  std::vector<int> ran;
  for (int i = 0; i < 5; ++i) executor().post([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(runUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_P(ExecutorContract, WhatAClosurePostsRunsAfterWhatWasAlreadyQueued) {
  std::vector<std::string> ran;
  Executor& ex = executor();
  ex.post([&] {
    ran.push_back("a");
    ex.post([&] { ran.push_back("c"); });
  });
  ex.post([&] { ran.push_back("b"); });
  ASSERT_TRUE(runUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_P(ExecutorContract, PostsFromOtherThreadsRunOnTheExecutorsThreadInTheirOrder) {
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> ran;
  std::atomic<bool> offMain{false};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      executor().post([&, i] {
        ran.push_back(i);
        if (std::this_thread::get_id() != mainThread) offMain = true;
      });
    }
  });
  poster.join();
  ASSERT_TRUE(runUntil([&] { return ran.size() == 100; }));
  EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
  EXPECT_FALSE(offMain);
}

TEST_P(ExecutorContract, TimersRunOnceDueInDueThenPostingOrder) {
  Executor& ex = executor();
  std::vector<std::string> ran;
  std::vector<Duration> waited;
  const TimePoint armed = ex.now();
  auto at = [&](std::string name) {
    return [&, name] {
      ran.push_back(name);
      waited.push_back(ex.now() - armed);
    };
  };
  TimerHandle late = ex.postAfter(40ms, at("late"));
  TimerHandle first = ex.postAfter(10ms, at("first"));
  TimerHandle second = ex.postAfter(10ms, at("second"));
  EXPECT_TRUE(late.pending() && first.pending());
  ASSERT_TRUE(runUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "late"}));
  EXPECT_GE(waited[0], 10ms);
  EXPECT_GE(waited[2], 40ms);
  EXPECT_FALSE(late.pending());
}

TEST_P(ExecutorContract, ACancelledOrDroppedTimerNeverRunsADetachedOneDoes) {
  Executor& ex = executor();
  std::vector<std::string> ran;
  TimerHandle cancelled = ex.postAfter(5ms, [&] { ran.push_back("cancelled"); });
  { TimerHandle dropped = ex.postAfter(5ms, [&] { ran.push_back("dropped"); }); }
  ex.postAfter(10ms, [&] { ran.push_back("detached"); }).detach();
  TimerHandle replaced = ex.postAfter(5ms, [&] { ran.push_back("replaced"); });
  replaced = ex.postAfter(15ms, [&] { ran.push_back("replacement"); });
  cancelled.cancel();
  EXPECT_FALSE(cancelled.pending());
  ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
  // Nothing else comes afterwards either.
  runUntil([] { return false; }, 30ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"detached", "replacement"}));
}

TEST_P(ExecutorContract, TimersArmedFromATimerAndAShorterLaterOneRunInDueOrder) {
  Executor& ex = executor();
  std::vector<std::string> ran;
  TimerHandle chained;
  TimerHandle outer = ex.postAfter(5ms, [&] {
    ran.push_back("outer");
    chained = ex.postAfter(5ms, [&] { ran.push_back("chained"); });
  });
  TimerHandle longOne = ex.postAfter(60ms, [&] { ran.push_back("long"); });
  // Armed after a longer one, due before it: the backend must wake for it.
  TimerHandle shortOne = ex.postAfter(1ms, [&] { ran.push_back("short"); });
  ASSERT_TRUE(runUntil([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"short", "outer", "chained", "long"}));
}

TEST_P(ExecutorContract, TheClockNeverGoesBack) {
  Executor& ex = executor();
  TimePoint last = ex.now();
  int checks = 0;
  bool monotonic = true;
  std::function<void()> check = [&] {
    TimePoint t = ex.now();
    monotonic = monotonic && t >= last;
    last = t;
    if (++checks < 20) ex.post([&] { check(); });
  };
  ex.post([&] { check(); });
  ASSERT_TRUE(runUntil([&] { return checks == 20; }));
  EXPECT_TRUE(monotonic);
}

}  // namespace
}  // namespace vuro::testing
