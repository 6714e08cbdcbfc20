#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/Result.h"
#include "core/async/Async.h"
#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"

namespace vuro {
namespace {

using namespace std::chrono_literals;

Task<int> value(int v) { co_return v; }

Task<long long> sum(int n) {
  long long total = 0;
  for (int i = 1; i <= n; ++i) total += co_await value(i);
  co_return total;
}

Task<std::unique_ptr<std::string>> moveOnly(std::string text) {
  co_return std::make_unique<std::string>(std::move(text));
}

Task<void> fail(std::string message) {
  throw std::runtime_error(message);
  co_return;
}

Task<int> failLater(std::string message) {
  co_await sleepFor(10ms);
  throw std::runtime_error(message);
}

Task<int> sleepThen(int v) {
  co_await sleepFor(10ms);
  co_return v;
}

// Each level finishes only after the executor resumes it, so each finish resumes its parent.
Task<int> nested(int depth) {
  if (depth == 0) co_return co_await sleepThen(1);
  co_return 1 + co_await nested(depth - 1);
}

Task<Result<int>> parse(std::string text) {
  if (text.empty()) co_return SystemError{"empty"};
  co_return std::stoi(text);
}

Task<std::string> caught(Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const std::runtime_error& e) {
    co_return e.what();
  }
  co_return "no exception";
}

class TaskTest : public ::testing::Test {
 protected:
  ManualExecutor executor;
};

TEST_F(TaskTest, IsLazyAndReturnsValues) {
  bool started = false;
  auto body = [](bool* flag) -> Task<int> {
    *flag = true;
    co_return 7;
  };
  Task<int> task = body(&started);
  EXPECT_FALSE(started);
  EXPECT_EQ(runTask(executor, std::move(task)), 7);
  EXPECT_TRUE(started);
  EXPECT_EQ(*runTask(executor, moveOnly("kept")).value(), "kept");
  EXPECT_EQ(runTask(executor, parse("12")).value().value(), 12);
  EXPECT_EQ(runTask(executor, parse("")).value().failure().description(), "empty");
}

TEST_F(TaskTest, DestroyingAnUnstartedTaskFreesItsArguments) {
  auto held = std::make_shared<int>(1);
  auto body = [](std::shared_ptr<int> p) -> Task<int> { co_return *p; };
  { Task<int> task = body(held); EXPECT_EQ(held.use_count(), 2); }
  EXPECT_EQ(held.use_count(), 1);
}

TEST_F(TaskTest, AMillionInstantAwaitsDoNotGrowTheStack) {
  // Overflows the stack if a finished child resumes its parent by a nested call.
  EXPECT_EQ(runTask(executor, sum(1'000'000)), 500'000'500'000LL);
}

TEST_F(TaskTest, ExceptionsReachTheAwaiter) {
  EXPECT_EQ(runTask(executor, caught(fail("at once"))), "at once");
  auto later = [](std::string m) -> Task<void> { co_await failLater(std::move(m)); };
  TaskScope scope(executor);
  std::string seen;
  auto store = [](Task<std::string> t, std::string* out) -> Task<void> { *out = co_await std::move(t); };
  scope.spawn(store(caught(later("after a sleep")), &seen));
  executor.advanceBy(10ms);
  EXPECT_EQ(seen, "after a sleep");
  EXPECT_THROW(runTask(executor, fail("to the top")), std::runtime_error);
}

TEST_F(TaskTest, ChainsResumeThroughEveryLevel) {
  TaskScope scope(executor);
  int result = 0;
  auto store = [](Task<int> t, int* out) -> Task<void> { *out = co_await std::move(t); };
  scope.spawn(store(nested(50), &result));
  executor.advanceBy(9ms);
  EXPECT_EQ(result, 0);
  executor.advanceBy(1ms);
  EXPECT_EQ(result, 51);
  EXPECT_EQ(scope.active(), 0u);
}

}  // namespace
}  // namespace vuro
