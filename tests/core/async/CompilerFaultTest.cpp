// The compiler fault behind the co_await rule of core/async/Task.h, shown on the compiler
// that builds this: when this test fails, the fault is gone and the rule may be eased.
#include <gtest/gtest.h>

#include <utility>

#include "core/async/ManualExecutor.h"
#include "tests/support/RunTask.h"
#include "core/async/Task.h"

namespace vuro::testing {
namespace {

// Counts its lives: copies and moves are born, every destructor call ends one.
struct Counted {
  static inline int born = 0, ended = 0;
  Counted() { ++born; }
  Counted(const Counted&) { ++born; }
  Counted(Counted&&) noexcept { ++born; }
  ~Counted() { ++ended; }
};

template <class F>
Task<int> call(F f) {
  co_return f();
}

Task<int> temporaryLambda() {
  Counted counted;
  int v = co_await call([counted] { return 1; });
  co_return v;
}

Task<int> namedLambda() {
  Counted counted;
  auto job = [counted] { return 1; };
  int v = co_await call(std::move(job));
  co_return v;
}

constexpr bool kGcc12 =
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    true;
#else
    false;
#endif

TEST(CompilerFault, ACapturingLambdaBuiltInsideCoAwaitIsDestroyedTwiceOnGcc12) {
  ManualExecutor executor;
  Counted::born = Counted::ended = 0;
  ASSERT_EQ(runTask(executor, temporaryLambda()), 1);
  // One destructor call more than there were objects on g++ 12.
  EXPECT_EQ(Counted::ended - Counted::born, kGcc12 ? 1 : 0);
}

TEST(CompilerFault, ANamedLambdaMovedInIsDestroyedOnce) {
  ManualExecutor executor;
  Counted::born = Counted::ended = 0;
  ASSERT_EQ(runTask(executor, namedLambda()), 1);
  EXPECT_EQ(Counted::ended, Counted::born);
}

}  // namespace
}  // namespace vuro::testing
