#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/async/AliveFlag.h"
#include "core/async/ManualExecutor.h"

namespace vuro {
namespace {

TEST(AliveFlagTest, TokensSayAliveUntilRevokedAndStayGoneForGood) {
  AliveFlag flag;
  AliveFlag::Token before = flag.token();
  EXPECT_TRUE(before.alive());

  flag.revoke();
  AliveFlag::Token after = flag.token();
  flag.revoke();  // a second revoke changes nothing
  EXPECT_FALSE(before.alive());
  EXPECT_FALSE(after.alive());
  EXPECT_FALSE(AliveFlag::Token{}.alive());
}

TEST(AliveFlagTest, ATokenOutlivesItsDestroyedOwner) {
  AliveFlag::Token token;
  std::optional<AliveFlag::Token> copy;
  {
    AliveFlag flag;
    token = flag.token();
    copy = token;
    EXPECT_TRUE(*copy);
  }
  EXPECT_FALSE(token);
  EXPECT_FALSE(*copy);
}

// The use it is made for: work posted while the owner lived must not reach it once it is gone.
TEST(AliveFlagTest, PostedCallbacksSkipAnOwnerGoneBeforeTheyRun) {
  struct Owner {
    AliveFlag alive;
  };
  ManualExecutor executor;
  auto heard = std::make_shared<std::vector<int>>();
  auto owner = std::make_unique<Owner>();
  auto post = [&](int value) {
    executor.post([alive = owner->alive.token(), heard, value] {
      if (alive) heard->push_back(value);
    });
  };
  post(1);
  executor.runUntilIdle();
  post(2);
  owner.reset();
  executor.runUntilIdle();
  EXPECT_EQ(*heard, std::vector<int>{1});
}

}  // namespace
}  // namespace vuro
