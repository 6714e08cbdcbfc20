#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/async/Async.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"
#include "tests/support/Async.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

// Sets a flag when the frame holding it is destroyed.
struct FrameGuard {
  explicit FrameGuard(bool* f) : flag(f) {}
  ~FrameGuard() { *flag = true; }
  bool* flag;
};

struct Log {
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
};

Task<void> sleepAndLog(Duration d, Log* log, std::string name) {
  bool elapsed = co_await sleepFor(d);
  log->add(name + (elapsed ? " slept" : " stopped"));
}

Task<bool> innerStopSeen() {
  std::stop_token token = co_await currentStopToken();
  co_return token.stop_requested();
}

Task<void> reportStop(Log* log) {
  log->add(co_await innerStopSeen() ? "stopped" : "running");
  co_await sleepFor(1s);
  log->add(co_await innerStopSeen() ? "stopped" : "running");
}

class TaskScopeTest : public ::testing::Test {
 protected:
  Duration elapsed() const { return executor.now() - TimePoint{}; }

  ManualExecutor executor;  // first: destroyed last
  Log log;
  std::optional<TaskScope> scope{std::in_place, executor};
};

TEST_F(TaskScopeTest, SpawnPostsTheStartAndCountsUnfinishedTasks) {
  scope->spawn(sleepAndLog(100ms, &log, "a"));
  scope->spawn(sleepAndLog(50ms, &log, "b"));
  EXPECT_EQ(scope->active(), 2u);
  EXPECT_EQ(executor.pending(), 2u) << "two starts posted, nothing ran inline";
  executor.runUntilIdle();
  EXPECT_TRUE(log.lines.empty());
  executor.advanceBy(50ms);
  EXPECT_EQ(log.lines, std::vector<std::string>{"b slept"});
  EXPECT_EQ(scope->active(), 1u);
  executor.advanceBy(50ms);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"b slept", "a slept"}));
  EXPECT_EQ(scope->active(), 0u);
}

TEST_F(TaskScopeTest, StopEndsSleepsEarlyThroughAPostedResume) {
  scope->spawn(sleepAndLog(10s, &log, "long"));
  executor.advanceBy(1s);
  scope->requestStop();
  EXPECT_TRUE(log.lines.empty()) << "the stop callback must not resume inline";
  executor.runUntilIdle();
  EXPECT_EQ(log.lines, std::vector<std::string>{"long stopped"});
  EXPECT_EQ(elapsed(), 1s);
  EXPECT_EQ(executor.pending(), 0u) << "the timer went with the sleep";

  // Once stopped, later sleeps and later tasks end at once.
  scope->spawn(sleepAndLog(1s, &log, "after"));
  executor.runUntilIdle();
  EXPECT_EQ(log.lines.back(), "after stopped");
  EXPECT_EQ(scope->active(), 0u);
}

TEST_F(TaskScopeTest, StopTokenReachesNestedTasks) {
  scope->spawn(reportStop(&log));
  executor.runUntilIdle();
  std::jthread other([this] { scope->requestStop(); });  // stop may come from any thread
  other.join();
  executor.runUntilIdle();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"running", "stopped"}));
  EXPECT_TRUE(scope->stopRequested());
}

Task<void> sleepGuarded(bool* destroyed, Log* log) {
  FrameGuard guard(destroyed);
  co_await sleepFor(1s);
  log->add("resumed");
}

TEST_F(TaskScopeTest, DestroyingTheScopeWhileATimerIsPendingFreesTheFrame) {
  bool destroyed = false;
  scope->spawn(sleepGuarded(&destroyed, &log));
  executor.advanceBy(500ms);
  scope.reset();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(executor.pending(), 0u);
  executor.advanceBy(1s);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(TaskScopeTest, DestroyingTheScopeAfterAStopResumeWasPostedDropsIt) {
  bool destroyed = false;
  scope->spawn(sleepGuarded(&destroyed, &log));
  executor.runUntilIdle();
  scope->requestStop();
  EXPECT_EQ(executor.pending(), 2u) << "the posted resume and the timer";
  scope.reset();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(executor.runUntilIdle(), 1u);
  EXPECT_TRUE(log.lines.empty());
}

// An owner whose task destroys the owner itself, mid-resume.
struct SelfDestroying {
  Task<void> run(std::unique_ptr<SelfDestroying>* self, Log* log, bool* destroyed) {
    FrameGuard guard(destroyed);
    co_await sleepFor(1s);
    log->add("before " + std::to_string(member));
    self->reset();  // `this` and the scope go; this frame lives until the resume returns
    bool slept = co_await sleepFor(1s);
    log->add(slept ? "slept" : "stopped");
  }
  int member = 7;
  TaskScope scope;
  explicit SelfDestroying(Executor& e) : scope(e) {}
};

TEST_F(TaskScopeTest, ATaskMayDestroyItsOwnScope) {
  bool destroyed = false;
  auto owner = std::make_unique<SelfDestroying>(executor);
  owner->scope.spawn(owner->run(&owner, &log, &destroyed));
  executor.advanceBy(1s);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"before 7", "stopped"}));
  executor.runUntilIdle();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(executor.pending(), 0u);
}

Task<void> failing() {
  throw std::runtime_error("escaped");
  co_return;
}

TEST(TaskScopeDeathTest, AnExceptionEscapingASpawnedTaskEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ManualExecutor executor;
        TaskScope scope(executor);
        scope.spawn(failing());
        executor.runUntilIdle();
      },
      "escaped");
}

// --- work on worker threads

Task<void> computeOnWorker(WorkerPool* pool, Log* log, std::thread::id* resumedOn) {
  auto text = std::make_unique<std::string>("owned by the job");
  auto job = [t = std::move(text)] { return *t + " ran"; };
  std::string result = co_await onWorker(*pool, std::move(job));
  *resumedOn = std::this_thread::get_id();
  log->add(result);
  try {
    co_await onWorker(*pool, []() -> int { throw std::runtime_error("job failed"); });
  } catch (const std::runtime_error& e) {
    log->add(e.what());
  }
  auto voidJob = [] {};
  co_await onWorker(*pool, voidJob);
  log->add("void done");
}

class WorkerTest : public TaskScopeTest {
 protected:
  // Runs the executor until `log` has `n` lines, waiting for worker posts (no timing asserted).
  void runUntilLines(std::size_t n) {
    vuro::testing::runUntil(executor, [&] { return log.lines.size() >= n; });
  }
  WorkerPool pool{2};
};

TEST_F(WorkerTest, ResultsAndExceptionsComeBackOnTheExecutorThread) {
  std::thread::id resumedOn;
  scope->spawn(computeOnWorker(&pool, &log, &resumedOn));
  runUntilLines(3);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"owned by the job ran", "job failed", "void done"}));
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_EQ(scope->active(), 0u);
}

Task<void> awaitGatedJob(WorkerPool* pool, std::shared_future<void> gate, Log* log, bool* destroyed) {
  FrameGuard guard(destroyed);
  auto job = [gate] {
    gate.wait();
    return 5;
  };
  int v = co_await onWorker(*pool, std::move(job));
  std::stop_token token = co_await currentStopToken();
  log->add("got " + std::to_string(v) + (token.stop_requested() ? " after stop" : ""));
}

TEST_F(WorkerTest, AStopDoesNotCutTheJobAndTheTaskStillGetsItsResult) {
  std::promise<void> open;
  bool destroyed = false;
  scope->spawn(awaitGatedJob(&pool, open.get_future().share(), &log, &destroyed));
  executor.runUntilIdle();
  scope->requestStop();
  executor.runUntilIdle();
  EXPECT_TRUE(log.lines.empty());
  open.set_value();
  runUntilLines(1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"got 5 after stop"});
}

TEST_F(WorkerTest, DestroyingTheScopeWhileAJobRunsDropsTheResume) {
  std::promise<void> open;
  bool destroyed = false;
  scope->spawn(awaitGatedJob(&pool, open.get_future().share(), &log, &destroyed));
  executor.runUntilIdle();
  scope.reset();
  EXPECT_TRUE(destroyed);
  open.set_value();
  pool.shutdown();  // the job has finished and posted its resume
  EXPECT_EQ(executor.pending(), 1u);
  executor.runUntilIdle();
  EXPECT_TRUE(log.lines.empty());
}

Task<void> afterShutdown(WorkerPool* pool, Log* log) {
  try {
    co_await onWorker(*pool, [] { return 1; });
    log->add("ran");
  } catch (const std::runtime_error& e) {
    log->add(e.what());
  }
}

TEST_F(WorkerTest, AwaitingAPoolThatShutDownThrows) {
  pool.shutdown();
  scope->spawn(afterShutdown(&pool, &log));
  executor.runUntilIdle();
  EXPECT_EQ(log.lines, std::vector<std::string>{"the worker pool has shut down"});
}

// --- the command-line loop

Task<int> loopWork(WorkerPool* pool) {
  int v = co_await onWorker(*pool, [] { return 20; });
  co_await sleepFor(1ms);
  Executor& executor = co_await currentExecutor();
  (void)executor.now();
  co_return v + 1;
}

TEST(RunLoopTaskTest, RunsTheLoopUntilTheTaskFinishes) {
  RunLoopExecutor loop;
  WorkerPool pool(1);
  EXPECT_EQ(runTask(loop, loopWork(&pool)), 21);
  auto failingLoop = []() -> Task<void> {
    co_await sleepFor(0ms);
    throw std::runtime_error("loop failure");
  };
  EXPECT_THROW(runTask(loop, failingLoop()), std::runtime_error);
}

}  // namespace
}  // namespace vuro
