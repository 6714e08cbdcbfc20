// Today's meetings from the private evolution-data-server, a reminder on the stand-in
// notification server, and its Record action answered by recording a note titled after the
// meeting. The recording itself runs on the fake sound server (the sound server's own suite
// records real speech).
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtDBus/QDBusReply>
#include <cstdlib>
#include <ctime>

#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/WorkerPool.h"
#include "notes/CalendarConsent.h"
#include "notes/CalendarSource.h"
#include "notes/SystemReminders.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/linux/CalendarEds.h"
#include "platform/qt/NotificationsDBus.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/notes/ScriptedSpeech.h"
#include "tests/platform/calendar/CalendarClient.h"
#include "tests/platform/calendar/EdsSeeder.h"
#include "tests/platform/notify/NotifyTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"
#include "ui/model/MainModel.h"

namespace vuro::testing::notes {
namespace {

const bool kEnvironment = useCalendarService("Europe/Berlin", "client");

std::string utc(std::time_t t) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

QJsonArray records() {
  QDBusConnection bus = testBus(QStringLiteral(VURO_NOTIFY_ADDRESS), QStringLiteral("meeting-control"));
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("org.vuro.test.Notifications"), QStringLiteral("/control"),
      QStringLiteral("org.vuro.test.Notifications"), QStringLiteral("Records"));
  QDBusReply<QString> reply = bus.call(message);
  return QJsonDocument::fromJson(reply.value().toUtf8()).array();
}

void invoke(std::uint32_t id, const QString& action) {
  QDBusConnection bus = testBus(QStringLiteral(VURO_NOTIFY_ADDRESS), QStringLiteral("meeting-control"));
  QDBusMessage message = QDBusMessage::createMethodCall(
      QStringLiteral("org.vuro.test.Notifications"), QStringLiteral("/control"),
      QStringLiteral("org.vuro.test.Notifications"), QStringLiteral("InvokeAction"));
  message.setArguments({uint(id), action});
  bus.call(message);
}

TEST(MeetingRecordTest, ARemindersRecordRecordsANoteTitledAfterTheMeeting) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through ctest, which starts the calendar service";
  TempHome home;
  std::filesystem::create_directories(paths::logFolder());
  EdsSeeder seeder;
  ASSERT_EQ(seeder.problem(), "");
  seeder.clear();
  // Starts in a little over a minute: its reminder, a minute before, is due in seconds.
  std::time_t now = std::time(nullptr);
  seeder.add("work", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vuro tests//EN\r\n"
                     "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\nUID:board\r\nDTSTART:" + utc(now + 65) +
                     "\r\nDTEND:" + utc(now + 1830) +
                     "\r\nSUMMARY:Board <review>\r\n"
                     "DESCRIPTION:Join https://meet.google.com/abc-defg-hij\r\n"
                     "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:MAILTO:ann@example.com\r\n"
                     "ATTENDEE;CN=Me;PARTSTAT=ACCEPTED:mailto:me@example.com\r\n"
                     "END:VEVENT\r\nEND:VCALENDAR\r\n");
  ASSERT_EQ(seeder.problem(), "");
  ASSERT_TRUE(CalendarConsent::give().ok());

  ManualExecutor executor;
  Services services(executor, testServices());
  services.load();
  WorkerPool calendarWorkers(1);
  CalendarEds calendar(executor);
  CalendarSource source(calendar, &calendarWorkers);
  NotificationsDBus notifications(executor, VURO_NOTIFY_ADDRESS);
  // The reminders' clock runs ahead once the meeting is read, so its reminder is due.
  double ahead = 0;
  SystemReminders reminders(executor, notifications, [&ahead] {
    Date d = Date::now();
    d.secondsSinceReference += ahead;
    return d;
  });
  FakeUrlOpener opener;
  Meetings meetings(executor, source, reminders, opener, [] { return Date::now(); });
  FakeAudioEngine engine(executor);
  auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
  monitor.isMonitor = true;
  engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
  engine.devicesAnswer.defaultSource = "mic";
  ScriptedSpeech speech;
  MainModel model(MainModel::Parts{executor, services.workers(), services.notes(), services.clients(), engine, speech,
                                   meetings});
  meetings.onReminder = [&model](const Meeting& meeting, bool record) { model.answerReminder(meeting, record); };

  ASSERT_TRUE(pumpUntil(executor, [&] { return !meetings.today.get().empty(); }, std::chrono::seconds(15)));
  const Meeting& meeting = meetings.today.get().front();
  EXPECT_EQ(meeting.title, "Board <review>");
  EXPECT_EQ(meeting.link, std::optional<std::string>("https://meet.google.com/abc-defg-hij"));

  // The server keeps what earlier runs showed: only this run's reminder counts.
  const qsizetype earlier = records().size();
  ahead = 30;
  executor.advanceBy(SystemReminders::kRecheckEvery);
  std::uint32_t shown = 0;
  ASSERT_TRUE(pumpUntil(executor, [&] {
    const QJsonArray all = records();
    for (qsizetype i = earlier; i < all.size(); ++i) {
      auto o = all[i].toObject();
      if (o["summary"].toString() == QStringLiteral("Board <review> starts in a minute")) shown = o["id"].toInt();
    }
    return shown != 0;
  }, std::chrono::seconds(15)));
  // Answerable once the server's reply with the id is in.
  ASSERT_TRUE(pumpUntil(executor, [&] { return reminders.answerable() > 0; }, std::chrono::seconds(10)));
  invoke(shown, QStringLiteral("record"));
  ASSERT_TRUE(pumpUntil(
      executor, [&] { return model.session().recorder().isRecording() || model.session().noteError.get(); },
      std::chrono::seconds(10)));
  ASSERT_FALSE(model.session().noteError.get()) << *model.session().noteError.get();

  auto id = *model.openNote.get();
  EXPECT_EQ(model.section.get(), MainModel::Section::notes);
  EXPECT_TRUE(model.session().isRecording(id));
  const Note* note = services.notes().note(id);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title, "Board <review>");
  EXPECT_EQ(note->thoughts, "With: Ann Lee");

  bool stopped = false;
  struct Stop {
    static Task<void> run(MainModel* m, bool* flag) {
      auto stopping = m->session().stopRecording(false);
      co_await std::move(stopping);
      *flag = true;
    }
  };
  TaskScope scope(executor);
  scope.spawn(Stop::run(&model, &stopped));
  ASSERT_TRUE(pumpUntil(executor, [&] { return stopped; }));
  EXPECT_FALSE(model.session().recorder().isRecording());
  EXPECT_EQ(services.notes().note(id)->title, "Board <review>");
  speech.release();
}

}  // namespace
}  // namespace vuro::testing::notes
