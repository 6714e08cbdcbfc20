#include "platform/qt/NotificationsDBus.h"

#include <gtest/gtest.h>

#include <QtDBus/QDBusReply>

#include "notes/SystemReminders.h"
#include "platform/qt/NotificationSignals.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/platform/notify/NotifyTestSupport.h"

namespace vuro::testing::notes {
namespace {

const QString kBus = QStringLiteral("unix:path=" VURO_NOTIFY_DIR "/bus");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The stand-in server's control side and a bus connection that is not the server.
class StandIn {
 public:
  StandIn() : m_bus(testBus(kBus, QStringLiteral("test-control"))) {}

  QJsonArray records() {
    QDBusReply<QString> reply = call("Records");
    return QJsonDocument::fromJson(reply.value().toUtf8()).array();
  }
  void invoke(std::uint32_t id, const QString& action) { call("InvokeAction", {uint(id), action}); }
  void handover() { call("Handover"); }
  void close(std::uint32_t id, std::uint32_t reason) { call("Close", {uint(id), uint(reason)}); }
  void release() { call("Release"); }
  QString owner() {
    QDBusReply<QString> reply = call("Owner");
    return reply.value();
  }
  // ActionInvoked sent by someone who is not the server: to everyone, and to one receiver.
  void forge(std::uint32_t id, const QString& action, const QString& to = {}) {
    QDBusMessage signal = to.isEmpty() ? QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"))
                                       : QDBusMessage::createTargetedSignal(to, kPath, kInterface,
                                                                            QStringLiteral("ActionInvoked"));
    signal << uint(id) << action;
    m_bus.send(signal);
  }
  // Another program's notification on the same server.
  std::uint32_t notifyAsSomeoneElse() {
    QDBusMessage message = QDBusMessage::createMethodCall(kInterface, kPath, kInterface, QStringLiteral("Notify"));
    message << QStringLiteral("other") << uint(0) << QString() << QStringLiteral("Other") << QString() << QStringList()
            << QVariantMap() << int(-1);
    QDBusReply<uint> reply = m_bus.call(message);
    return reply.value();
  }

 private:
  QDBusMessage call(const char* method, const QList<QVariant>& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.vuro.test.Notifications"),
                                                          QStringLiteral("/control"),
                                                          QStringLiteral("org.vuro.test.Notifications"),
                                                          QString::fromUtf8(method));
    message.setArguments(args);
    return m_bus.call(message);
  }
  QDBusConnection m_bus;
};

class NotificationsDBusTest : public ::testing::Test {
 protected:
  NotificationsDBusTest() {
    reminders.onAction = [this](const Meeting& m, bool record) { answers.emplace_back(m, record); };
    // The server's owner is learned before the first test step.
    settle(executor, std::chrono::milliseconds(100));
  }

  // A reminder due now, shown: the id the server gave it.
  std::uint32_t show(Meeting m) {
    m.start = at(wall.now.secondsSinceReference + 60);
    m.end = at(m.start.secondsSinceReference + 1800);
    bool done = false;
    struct Run {
      static Task<void> go(SystemReminders* r, std::vector<Reminder> list, bool* flag) {
        (void)co_await r->replace(std::move(list));
        *flag = true;
      }
    };
    qsizetype before = standIn.records().size();
    std::size_t answerable = reminders.answerable();
    TaskScope scope(executor);
    scope.spawn(Run::go(&reminders, {Reminder{m, at(wall.now.secondsSinceReference)}}, &done));
    EXPECT_TRUE(pumpUntil(executor, [&] { return done; }));
    // Shown once the server's answer with the id is in (a user takes longer than that).
    EXPECT_TRUE(pumpUntil(executor, [&] { return reminders.answerable() > answerable; }));
    EXPECT_GT(standIn.records().size(), before);
    auto records = standIn.records();
    return records.isEmpty() ? 0 : static_cast<std::uint32_t>(records.last().toObject()["id"].toInt());
  }
  Meeting meeting(const char* title) {
    Meeting m;
    m.id = std::string(title) + "@1";
    m.title = title;
    m.attendees = {"Ann", "<b>Bob</b> & co"};
    return m;
  }
  QString ourName() { return QDBusConnection(QStringLiteral("vuro-notifications-0")).baseService(); }

  ManualExecutor executor;
  WallClock wall;
  StandIn standIn;
  NotificationsDBus notifications{executor, VURO_NOTIFY_ADDRESS};
  SystemReminders reminders{executor, notifications, [this] { return wall(); }};
  std::vector<std::pair<Meeting, bool>> answers;
};

TEST_F(NotificationsDBusTest, ARemindersNotification) {
  std::uint32_t id = show(meeting("Board <review>"));
  ASSERT_NE(id, 0u);
  QJsonObject record = standIn.records().last().toObject();
  EXPECT_EQ(record["app"].toString(), "Vuro");
  EXPECT_EQ(record["summary"].toString(), "Board <review> starts in a minute");
  // The server reads markup in bodies: names from outside still show as written.
  EXPECT_EQ(record["body"].toString(), "With Ann and &lt;b&gt;Bob&lt;/b&gt; &amp; co");
  EXPECT_EQ(record["actions"].toArray(), (QJsonArray{"default", "Open", "record", "Record"}));
  EXPECT_EQ(record["timeout"].toInt(), -1);
  QJsonObject hints = record["hints"].toObject();
  EXPECT_EQ(hints["urgency"].toObject()["type"].toString(), "y");
  EXPECT_EQ(hints["urgency"].toObject()["value"].toInt(), 1);
  EXPECT_EQ(hints["category"].toObject()["value"].toString(), "meeting");
  EXPECT_EQ(hints["sound-name"].toObject()["type"].toString(), "s");
  EXPECT_EQ(hints["sound-name"].toObject()["value"].toString(), "message-new-instant");
  EXPECT_EQ(record["sender"].toString(), ourName());
}

TEST_F(NotificationsDBusTest, RecordFromTheServerIsAnswered) {
  std::uint32_t id = show(meeting("Sync"));
  standIn.invoke(id, "record");
  ASSERT_TRUE(pumpUntil(executor, [&] { return !answers.empty(); }));
  EXPECT_EQ(answers[0].first.title, "Sync");
  EXPECT_TRUE(answers[0].second);
}

TEST_F(NotificationsDBusTest, OpeningTheNotificationIsNotRecord) {
  std::uint32_t id = show(meeting("Sync"));
  standIn.invoke(id, "default");
  ASSERT_TRUE(pumpUntil(executor, [&] { return !answers.empty(); }));
  EXPECT_FALSE(answers[0].second);
}

TEST_F(NotificationsDBusTest, AForgedRecordStartsNothing) {
  std::uint32_t id = show(meeting("Sync"));
  standIn.forge(id, "record");
  standIn.forge(id, "record", ourName());
  settle(executor);
  EXPECT_TRUE(answers.empty());
  // The real one still gets through.
  standIn.invoke(id, "record");
  EXPECT_TRUE(pumpUntil(executor, [&] { return answers.size() == 1; }));
}

TEST_F(NotificationsDBusTest, AClosedNotificationIsNoLongerAnswered) {
  std::uint32_t id = show(meeting("Sync"));
  standIn.close(id, 2);  // dismissed by the user
  EXPECT_TRUE(pumpUntil(executor, [&] { return reminders.answerable() == 0; }));
  standIn.invoke(id, "record");
  settle(executor);
  EXPECT_TRUE(answers.empty());
}

TEST_F(NotificationsDBusTest, AnotherProgramsNotificationIsNotOurs) {
  show(meeting("Sync"));
  std::uint32_t theirs = standIn.notifyAsSomeoneElse();
  ASSERT_NE(theirs, 0u);
  standIn.invoke(theirs, "record");
  settle(executor);
  EXPECT_TRUE(answers.empty());
}

TEST_F(NotificationsDBusTest, IdsAreForgottenWhenAnotherServerTakesOver) {
  std::uint32_t id = show(meeting("Sync"));
  QString before = standIn.owner();
  standIn.handover();
  ASSERT_TRUE(pumpUntil(executor, [&] { return standIn.owner() != before; }));
  settle(executor);
  // The new server counts from 1 again: the same number is someone else's now.
  standIn.invoke(id, "record");
  settle(executor);
  EXPECT_TRUE(answers.empty());
  // Ours again once we post to the new one.
  std::uint32_t fresh = show(meeting("Again"));
  standIn.invoke(fresh, "record");
  ASSERT_TRUE(pumpUntil(executor, [&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0].first.title, "Again");
}

TEST_F(NotificationsDBusTest, AvailableOnlyWhileAServerIsThere) {
  std::optional<bool> there;
  notifications.available([&](bool yes) { there = yes; });
  ASSERT_TRUE(pumpUntil(executor, [&] { return there.has_value(); }));
  EXPECT_TRUE(*there);
  standIn.release();
  // The bus tells of the server's going in its own time: ask until it is seen.
  bool gone = pumpUntil(executor, [&] {
    if (there.has_value() && !*there) return true;
    if (!there.has_value()) return false;
    there.reset();
    notifications.available([&](bool yes) { there = yes; });
    return false;
  });
  EXPECT_TRUE(gone);
  std::optional<std::optional<std::uint32_t>> posted;
  notifications.post(SystemReminders::notificationFor(meeting("Nobody")), [&](std::optional<std::uint32_t> id) {
    posted = id;
  });
  ASSERT_TRUE(pumpUntil(executor, [&] { return posted.has_value(); }));
  EXPECT_FALSE(posted->has_value());
  standIn.handover();  // back for the tests after this one
}

// A signal in other types than the server's own (a forged "5" for an id) says nothing.
TEST(NotificationSignals, OnlyTheSignalsOwnTypesSaySomething) {
  struct Case {
    QList<QVariant> arguments;
    std::optional<std::uint32_t> action;  // the id ActionInvoked gives
    std::optional<std::uint32_t> closed;  // the id NotificationClosed gives
  };
  const Case cases[] = {
      {{uint(5), QStringLiteral("default")}, 5, std::nullopt},
      {{uint(5), uint(2)}, std::nullopt, 5},
      {{uint(7)}, std::nullopt, 7},
      {{QStringLiteral("5"), QStringLiteral("default")}, std::nullopt, std::nullopt},
      {{int(5), QStringLiteral("default")}, std::nullopt, std::nullopt},
      {{5.0, uint(1)}, std::nullopt, std::nullopt},
      {{uint(5), QByteArray("default")}, std::nullopt, std::nullopt},
      {{uint(5), QStringLiteral("default"), uint(1)}, std::nullopt, std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto action = notificationSignals::actionInvoked(c.arguments);
    EXPECT_EQ(action ? std::optional<std::uint32_t>(action->id) : std::nullopt, c.action);
    if (action) {
      EXPECT_EQ(action->key, "default");
    }
    EXPECT_EQ(notificationSignals::closed(c.arguments), c.closed);
  }
}

}  // namespace
}  // namespace vuro::testing::notes
