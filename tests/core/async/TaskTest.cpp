#include <gtest/gtest.h>

#include "core/async/Async.h"
#include "core/async/ManualExecutor.h"
#include "core/async/RunTask.h"

namespace vuro {
namespace {

Task<int> answer() { co_return 42; }

TEST(TaskTest, Smoke) { EXPECT_EQ(runTask(*std::make_unique<ManualExecutor>(), answer()), 42); }

}  // namespace
}  // namespace vuro
