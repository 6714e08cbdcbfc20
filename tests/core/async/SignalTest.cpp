#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Published.h"
#include "core/Signal.h"

namespace vuro {
namespace {

class SignalTest : public ::testing::Test {
 protected:
  Signal<int> signal;
  std::vector<std::string> calls;
};

TEST_F(SignalTest, SlotsRunInConnectionOrderUntilTheirSubscriptionGoes) {
  Subscription a = signal.connect([this](int v) { calls.push_back("a" + std::to_string(v)); });
  Subscription b = signal.connect([this](int v) { calls.push_back("b" + std::to_string(v)); });
  signal.emit(1);
  b.reset();
  EXPECT_FALSE(b.connected());
  signal.emit(2);
  {
    Subscription moved = std::move(a);
    EXPECT_TRUE(moved.connected());
    signal.emit(3);
  }
  signal.emit(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
  EXPECT_EQ(signal.slotCount(), 0u);
}

TEST_F(SignalTest, ReassigningASubscriptionDisconnectsTheOldSlot) {
  Subscription s = signal.connect([this](int) { calls.push_back("old"); });
  s = signal.connect([this](int) { calls.push_back("new"); });
  signal.emit(0);
  EXPECT_EQ(calls, std::vector<std::string>{"new"});
}

TEST_F(SignalTest, SlotConnectedDuringEmissionFiresFromTheNextOne) {
  Subscription late;
  Subscription first = signal.connect([&](int v) {
    calls.push_back("first" + std::to_string(v));
    if (!late.connected()) late = signal.connect([&](int w) { calls.push_back("late" + std::to_string(w)); });
  });
  signal.emit(1);
  signal.emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "first2", "late2"}));
}

TEST_F(SignalTest, SlotDisconnectedDuringEmissionIsNotCalledAgain) {
  struct Case {
    const char* name;
    bool selfDisconnect;  // the slot resets its own subscription instead of a later one
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {{"later slot", false, {}}, {"itself", true, {"captured", "victim", "victim"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    auto kept = std::make_shared<std::string>("captured");
    Subscription victim;
    Subscription killer = signal.connect([&, kept](int) {
      if (c.selfDisconnect) {
        killer.reset();
        calls.push_back(*kept);  // our captures survive until the emission ends
      } else {
        victim.reset();
      }
    });
    victim = signal.connect([&](int) { calls.push_back("victim"); });
    signal.emit(0);
    signal.emit(0);
    EXPECT_EQ(calls, c.expected);
    killer.reset();
    victim.reset();
    EXPECT_EQ(signal.slotCount(), 0u);
  }
}

TEST_F(SignalTest, NestedEmissionSweepsOnlyWhenTheOutermostEnds) {
  Subscription second;
  Subscription first = signal.connect([&](int depth) {
    calls.push_back("first" + std::to_string(depth));
    if (depth == 0) {
      signal.emit(1);
      second.reset();  // disconnected after the inner emission reached it
    }
  });
  second = signal.connect([&](int depth) { calls.push_back("second" + std::to_string(depth)); });
  signal.emit(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first0", "first1", "second1"}));
  EXPECT_EQ(signal.slotCount(), 1u);
}

TEST(SignalOwnerTest, ASlotMayDestroyTheSignalsOwner) {
  struct Owner {
    Signal<std::string> done;
  };
  auto owner = std::make_unique<Owner>();
  std::vector<std::string> calls;
  Subscription destroyer = owner->done.connect([&](const std::string& text) {
    calls.push_back(text);
    owner.reset();
  });
  Subscription after = owner->done.connect([&](const std::string&) { calls.push_back("after"); });
  owner->done.emit("bye");
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"bye"}) << "slots after the owner's end are skipped";
  EXPECT_FALSE(after.connected());
  after.reset();  // outliving the signal is fine
}

TEST(PublishedTest, EmitsOnlyRealChanges) {
  Published<std::string> state("idle");
  std::vector<std::string> changes;
  std::vector<std::string> withCurrent;
  Subscription onlyChanges = state.subscribeChanges([&](const std::string& v) { changes.push_back(v); });
  Subscription current = state.subscribe([&](const std::string& v) { withCurrent.push_back(v); });
  for (const char* v : {"idle", "recording", "recording", "idle"}) state.set(v);
  EXPECT_EQ(changes, (std::vector<std::string>{"recording", "idle"}));
  EXPECT_EQ(withCurrent, (std::vector<std::string>{"idle", "recording", "idle"}));
  EXPECT_EQ(state.get(), "idle");
}

TEST(PublishedTest, ASetFromASlotLeavesEverySlotWithTheLatestValue) {
  Published<int> level(0);
  std::vector<int> lastSeen(2, -1);
  Subscription clamp = level.subscribeChanges([&](const int& v) {
    lastSeen[0] = v;
    if (v > 10) level.set(10);
  });
  Subscription view = level.subscribeChanges([&](const int& v) { lastSeen[1] = v; });
  level.set(15);
  EXPECT_EQ(level.get(), 10);
  EXPECT_EQ(lastSeen, (std::vector<int>{10, 10}));
}

}  // namespace
}  // namespace vuro
