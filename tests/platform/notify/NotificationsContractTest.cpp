// One suite for every Notifications: the in-memory fake and the D-Bus backend (against the
// stand-in server of tests/notes) answer alike.
#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <memory>

#include "platform/fake/FakeNotifications.h"
#include "platform/qt/NotificationsDBus.h"
#include "tests/platform/notify/NotifyTestSupport.h"

namespace vuro::testing::notes {
namespace {

class Harness {
 public:
  virtual ~Harness() = default;
  virtual Notifications& notifications() = 0;
  // The server reports that the user chose `action`.
  virtual void invoke(std::uint32_t id, const std::string& action) = 0;
  // Another server takes the name.
  virtual void replaceServer() = 0;
  // The user dismisses a notification.
  virtual void dismiss(std::uint32_t id) = 0;
  ManualExecutor executor;
};

class FakeHarness final : public Harness {
 public:
  Notifications& notifications() override { return m_fake; }
  void invoke(std::uint32_t id, const std::string& action) override { m_fake.invoke(id, action); }
  void replaceServer() override { m_fake.restartServer(); }
  void dismiss(std::uint32_t id) override { m_fake.dismiss(id); }

 private:
  FakeNotifications m_fake{executor};
};

class DBusHarness final : public Harness {
 public:
  DBusHarness() : m_control(QDBusConnection::connectToBus(QStringLiteral(VURO_NOTIFY_ADDRESS), QStringLiteral("control"))) {
    settle(executor, std::chrono::milliseconds(100));
  }
  Notifications& notifications() override { return m_backend; }
  void invoke(std::uint32_t id, const std::string& action) override {
    call("InvokeAction", {uint(id), QString::fromStdString(action)});
  }
  void replaceServer() override { call("Handover", {}); }
  void dismiss(std::uint32_t id) override { call("Close", {uint(id), uint(2)}); }

 private:
  void call(const char* method, const QList<QVariant>& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.vuro.test.Notifications"),
                                                          QStringLiteral("/control"),
                                                          QStringLiteral("org.vuro.test.Notifications"),
                                                          QString::fromUtf8(method));
    message.setArguments(args);
    m_control.call(message);
  }
  NotificationsDBus m_backend{executor, VURO_NOTIFY_ADDRESS};
  QDBusConnection m_control;
};

using Make = std::unique_ptr<Harness> (*)();

class NotificationsContract : public ::testing::TestWithParam<Make> {
 protected:
  void SetUp() override { harness = GetParam()(); }

  std::optional<std::uint32_t> post(std::string title) {
    std::optional<std::optional<std::uint32_t>> answer;
    DesktopNotification n{std::move(title), "body", {{"default", "Open"}, {"record", "Record"}}, "meeting", ""};
    harness->notifications().post(n, [&](std::optional<std::uint32_t> id) { answer = id; });
    EXPECT_TRUE(pumpUntil(harness->executor, [&] { return answer.has_value(); }));
    return answer ? *answer : std::nullopt;
  }

  std::unique_ptr<Harness> harness;
};

TEST_P(NotificationsContract, APostedNotificationIsAnswered) {
  std::optional<bool> there;
  harness->notifications().available([&](bool yes) { there = yes; });
  ASSERT_TRUE(pumpUntil(harness->executor, [&] { return there.has_value(); }));
  EXPECT_TRUE(*there);
  auto first = post("One");
  auto second = post("Two");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  std::vector<std::pair<std::uint32_t, std::string>> actions;
  Subscription listening = harness->notifications().actionInvoked.connect(
      [&](std::uint32_t id, const std::string& action) { actions.emplace_back(id, action); });
  harness->invoke(*second, "record");
  ASSERT_TRUE(pumpUntil(harness->executor, [&] { return !actions.empty(); }));
  EXPECT_EQ(actions[0], std::make_pair(*second, std::string("record")));
}

TEST_P(NotificationsContract, ADismissedNotificationIsToldAndNoLongerAnswered) {
  auto id = post("One");
  ASSERT_TRUE(id);
  std::vector<std::uint32_t> closed, actions;
  Subscription closing = harness->notifications().closed.connect([&](std::uint32_t got) { closed.push_back(got); });
  Subscription listening = harness->notifications().actionInvoked.connect(
      [&](std::uint32_t got, const std::string&) { actions.push_back(got); });
  harness->dismiss(*id);
  ASSERT_TRUE(pumpUntil(harness->executor, [&] { return !closed.empty(); }));
  EXPECT_EQ(closed, std::vector<std::uint32_t>{*id});
  harness->invoke(*id, "record");
  settle(harness->executor);
  EXPECT_TRUE(actions.empty());
}

TEST_P(NotificationsContract, ANewServerForgetsTheOldIds) {
  auto id = post("One");
  ASSERT_TRUE(id);
  int changes = 0;
  std::vector<std::uint32_t> actions;
  Subscription changed = harness->notifications().serverChanged.connect([&] { ++changes; });
  Subscription listening = harness->notifications().actionInvoked.connect(
      [&](std::uint32_t got, const std::string&) { actions.push_back(got); });
  harness->replaceServer();
  ASSERT_TRUE(pumpUntil(harness->executor, [&] { return changes > 0; }));
  harness->invoke(*id, "record");
  settle(harness->executor);
  EXPECT_TRUE(actions.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, NotificationsContract,
                         ::testing::Values(+[] { return std::unique_ptr<Harness>(new FakeHarness()); },
                                           +[] { return std::unique_ptr<Harness>(new DBusHarness()); }),
                         [](const ::testing::TestParamInfo<Make>& param) {
                           return param.index == 0 ? std::string("Fake") : std::string("DBus");
                         });

}  // namespace
}  // namespace vuro::testing::notes
