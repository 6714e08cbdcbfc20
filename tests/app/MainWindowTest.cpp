#include "app/desktop/MainWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickWindow>
#include <QTest>

#include "app/desktop/WindowFrame.h"
#include "core/AccountFile.h"
#include "core/Files.h"
#include "core/Log.h"
#include "notes/CalendarConsent.h"
#include "tests/ui/WindowFixture.h"

namespace vuro {
namespace {

using std::chrono::seconds;

class MainWindowTest : public testing::WindowFixture {
 protected:
  MainWindowTest() {
    fake.audio().devicesAnswer.access = AudioAccess::granted;
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
    fake.audio().devicesAnswer.defaultSource = "mic";
  }
  ~MainWindowTest() override {
    if (m_owner && m_owner->model().session().recorder().noteID.get()) {
      TaskScope scope(executor);
      scope.spawn(m_owner->model().session().stopRecording(false));
      testing::notes::drainUntil(executor, [&] { return !m_owner->model().session().recorder().noteID.get(); });
    }
    m_owner.reset();
    executor.runUntilIdle();
  }
  MainWindow& owner() {
    if (!m_owner) m_owner = std::make_unique<MainWindow>(executor, services, fake.platform);
    return *m_owner;
  }
  // The program's windows titled "Vuro".
  std::vector<QQuickWindow*> windows() {
    std::vector<QQuickWindow*> out;
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->title() == "Vuro") out.push_back(quick);
    return out;
  }
  // The window's views: its content's children but the overlay that its menus open in.
  static std::vector<QQuickItem*> views(QQuickWindow* window) {
    std::vector<QQuickItem*> out;
    for (QQuickItem* item : window->contentItem()->childItems())
      if (!item->inherits("QQuickOverlay")) out.push_back(item);
    return out;
  }
  void TearDown() override {
    QStringList seen = warnings.list();
    // The offscreen platform's own note: it has no stacking order to change.
    seen.removeAll(QStringLiteral("This plugin does not support raise()"));
    EXPECT_EQ(seen, QStringList());
  }

  testing::QtWarnings warnings;
  std::unique_ptr<MainWindow> m_owner;
};

TEST_F(MainWindowTest, OneWindowIsBuiltAndAClosedOneKeepsItsSection) {
  ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  services.account().load();
  EXPECT_TRUE(windows().empty());
  // The context is there before the window (the setup window is handed it too), and it is
  // the one the window's view gets.
  WindowContext* context = &owner().context();
  EXPECT_TRUE(windows().empty());
  owner().show();
  ASSERT_EQ(windows().size(), 1u);
  QQuickWindow* window = windows()[0];
  EXPECT_TRUE(owner().visible());
  EXPECT_EQ(owner().model().section.get(), MainModel::Section::dictation);
  EXPECT_EQ(window->size(), QSize(1000, 700));
  EXPECT_EQ(window->minimumSize(), QSize(840, 680));
  ASSERT_EQ(views(window).size(), 1u);
  EXPECT_EQ(views(window)[0]->size(), QSizeF(1000, 700));
  EXPECT_EQ(views(window)[0]->property("window").value<WindowContext*>(), context);

  owner().show(MainModel::Section::settings);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(owner().model().section.get(), MainModel::Section::settings);
  // Each show refreshes the account.
  EXPECT_TRUE(testing::notes::drainUntil(executor, [&] { return service.requests("account").size() == 2; }));

  // Closing hides it and keeps its frame; the next show comes back on Settings.
  window->resize(900, 720);
  QCoreApplication::processEvents();
  window->close();
  EXPECT_FALSE(owner().visible());
  EXPECT_EQ(windows().size(), 1u);
  auto stored = windowFrame::read(MainWindow::frameFile());
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), QSize(900, 720));
  owner().show();
  EXPECT_TRUE(owner().visible());
  EXPECT_EQ(owner().model().section.get(), MainModel::Section::settings);
  EXPECT_EQ(views(window)[0]->size(), QSizeF(900, 720));
}

// A show while the launch's refresh is out (a hand-over right after the start) asks nothing
// more: that answer serves it. Every show after the answer asks anew. Each request is answered
// with another address, so every answer is seen.
TEST_F(MainWindowTest, AShowWhileTheLaunchsRefreshIsOutSendsNoSecondRequest) {
  using Reply = testing::StandInService::Reply;
  service.script("account", {Reply::json(200, R"({"email":"first@example.com"})"),
                             Reply::json(200, R"({"email":"second@example.com"})"),
                             Reply::json(200, R"({"email":"third@example.com"})")});
  ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  services.account().load();
  std::vector<std::string> answers;
  Subscription seen = services.account().subscribeAccount([&](const std::optional<Account>& account) {
    if (account) answers.push_back(account->email);
  });
  auto answered = [&](std::size_t n) {
    return [&, n] { return answers.size() == n && service.requests("account").size() == n; };
  };

  owner().refreshAtLaunch();
  owner().show();
  owner().show(MainModel::Section::notes);
  ASSERT_TRUE(testing::notes::drainUntil(executor, answered(1)));
  EXPECT_EQ(answers, std::vector<std::string>{"first@example.com"});

  owner().show(MainModel::Section::settings);
  ASSERT_TRUE(testing::notes::drainUntil(executor, answered(2)));
  windows()[0]->close();
  owner().show();
  ASSERT_TRUE(testing::notes::drainUntil(executor, answered(3)));
  EXPECT_EQ(answers, (std::vector<std::string>{"first@example.com", "second@example.com", "third@example.com"}));
}

// Signed out, the launch asks nothing, and the shows after it still refresh once signed in.
TEST_F(MainWindowTest, ASignedOutLaunchLeavesTheShowsTheirRefresh) {
  service.script("account", testing::StandInService::Reply::json(200, R"({"email":"ann@example.com"})"));
  owner().refreshAtLaunch();
  executor.runUntilIdle();
  ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  services.account().load();
  owner().show();
  EXPECT_TRUE(testing::notes::drainUntil(executor, [&] { return services.account().account().has_value(); }));
  EXPECT_EQ(service.requests("account").size(), 1u);
}

QQuickItem* named(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = named(child, name)) return found;
  return nullptr;
}

// As the platform hands the window a key press.
void press(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(window, &event);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(window, &release);
}

TEST_F(MainWindowTest, CtrlQInTheWindowQuitsAsTheMenuDoes) {
  int quits = 0;
  owner().onQuit = [&] { ++quits; };
  owner().show();
  ASSERT_EQ(windows().size(), 1u);
  QQuickWindow* window = windows()[0];
  // Ctrl+Shift+Q and a plain Q do nothing.
  press(window, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Q"));
  press(window, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
  EXPECT_EQ(quits, 0);
  press(window, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(owner().visible());
}

TEST_F(MainWindowTest, TheMenuKeysShowTheSettingsHideOrMinimizeTheWindow) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool visible;
    bool minimized;
    MainModel::Section section;
  };
  using S = MainModel::Section;
  const Case cases[] = {
      {Qt::Key_Comma, Qt::ControlModifier, true, false, S::settings},
      {Qt::Key_H, Qt::ControlModifier, false, false, S::dictation},
      {Qt::Key_W, Qt::ControlModifier, false, false, S::dictation},
      {Qt::Key_M, Qt::ControlModifier, true, true, S::dictation},
      // Only Ctrl: with Shift, Alt or alone the keys are the items' own.
      {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, true, false, S::dictation},
      {Qt::Key_H, Qt::ControlModifier | Qt::AltModifier, true, false, S::dictation},
      {Qt::Key_W, Qt::NoModifier, true, false, S::dictation},
  };
  int quits = 0;
  owner().onQuit = [&] { ++quits; };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    owner().show(S::dictation);
    ASSERT_EQ(windows().size(), 1u);
    QQuickWindow* window = windows()[0];
    window->showNormal();
    press(window, c.key, c.modifiers);
    EXPECT_EQ(owner().visible(), c.visible);
    EXPECT_EQ(window->windowStates().testFlag(Qt::WindowMinimized), c.minimized);
    EXPECT_EQ(owner().model().section.get(), c.section);
  }
  EXPECT_EQ(quits, 0);
  // Hiding by key keeps the frame as closing does.
  EXPECT_TRUE(windowFrame::read(MainWindow::frameFile()));
}

// The Edit menu's keys are the text controls' own: they reach a field of the pages.
TEST_F(MainWindowTest, TheEditKeysWorkInAFieldOfThePages) {
  owner().show(MainModel::Section::dictionary);
  ASSERT_EQ(windows().size(), 1u);
  QQuickWindow* window = windows()[0];
  QCoreApplication::processEvents();
  QQuickItem* field = named(window->contentItem(), QStringLiteral("addField"));
  ASSERT_TRUE(field);
  field->forceActiveFocus();
  ASSERT_TRUE(field->hasActiveFocus());
  for (QChar c : QStringLiteral("word")) press(window, Qt::Key(QChar(c).toUpper().unicode()), Qt::NoModifier, c);
  EXPECT_EQ(field->property("text").toString(), "word");

  press(window, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(field->property("selectedText").toString(), "word");
  press(window, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(field->property("text").toString(), "");
  press(window, Qt::Key_V, Qt::ControlModifier);
  press(window, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->property("text").toString(), "wordword");
  press(window, Qt::Key_A, Qt::ControlModifier);
  press(window, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "wordword");
  press(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->property("text").toString(), "word");
  press(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(field->property("text").toString(), "wordword");
  EXPECT_TRUE(owner().visible());
}

TEST_F(MainWindowTest, TheRememberedFrameIsUsedWhileItIsOnAScreen) {
  ASSERT_TRUE(windowFrame::write(MainWindow::frameFile(), QRect(20, 30, 880, 690)).ok());
  owner().show();
  ASSERT_EQ(windows().size(), 1u);
  EXPECT_EQ(windows()[0]->size(), QSize(880, 690));
  EXPECT_EQ(windows()[0]->framePosition(), QPoint(20, 30));
}

TEST_F(MainWindowTest, AFrameOffEveryScreenGivesTheFirstSize) {
  ASSERT_TRUE(windowFrame::write(MainWindow::frameFile(), QRect(9000, 30, 880, 690)).ok());
  owner().show();
  ASSERT_EQ(windows().size(), 1u);
  EXPECT_EQ(windows()[0]->size(), QSize(1000, 700));
}

// Coming back to Vuro reads today's meetings again: the calendar may have changed unseen.
TEST_F(MainWindowTest, TodaysMeetingsAreReadAgainWhenTheWindowBecomesActive) {
  ASSERT_TRUE(CalendarConsent::give().ok());
  owner().show();
  executor.runUntilIdle();
  QQuickWindow* window = windows().at(0);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  executor.runUntilIdle();
  int before = fake.calendar().queries;
  EXPECT_GT(before, 0);

  QWindow other;
  other.show();
  other.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  executor.runUntilIdle();
  EXPECT_EQ(fake.calendar().queries, before);  // going away reads nothing
  window->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  executor.runUntilIdle();
  EXPECT_EQ(fake.calendar().queries, before + 1);
  // The tray menu's opening comes here too.
  owner().applicationBecameActive();
  executor.runUntilIdle();
  EXPECT_EQ(fake.calendar().queries, before + 2);
}

TEST_F(MainWindowTest, AReminderShowsTheNotesAndItsRecordActionRecordsTheMeeting) {
  Meeting meeting;
  meeting.id = "standup@1797516000";
  meeting.title = "Standup";
  meeting.start = wall();
  meeting.end = Date{wall().secondsSinceReference + 900};
  owner().model().meetings().onReminder(meeting, false);
  EXPECT_TRUE(owner().visible());
  EXPECT_EQ(owner().model().section.get(), MainModel::Section::notes);
  EXPECT_FALSE(owner().model().openNote.get());

  owner().model().section.set(MainModel::Section::dictation);
  owner().model().meetings().onReminder(meeting, true);
  EXPECT_EQ(owner().model().section.get(), MainModel::Section::notes);
  ASSERT_TRUE(owner().model().openNote.get());
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return owner().model().session().recorder().isRecording(); }));
  EXPECT_EQ(owner().model().session().recorder().noteID.get(), owner().model().openNote.get());
  EXPECT_EQ(services.notes().note(*owner().model().openNote.get())->title, "Standup");
}

TEST_F(MainWindowTest, AStopWhileAStopRunsWaitsForItAndTheRunIsSavedOnce) {
  service.script("notes/summary", testing::StandInService::Reply::json(200, R"({"title":"Plan","summary":"We agreed."})"));
  FakeSpeechRecognizer::Script words;
  words.results = {"go forward"};  // the recognizer's last words, at the stop
  fake.speech().setScript(words);
  owner().model().newNote("", "");
  Uuid id = *owner().model().openNote.get();
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return owner().model().session().recorder().isRecording(); }));
  executor.advanceBy(seconds(42));

  // The menu's stop, and at once a quit.
  std::vector<std::string> calls;
  owner().stopNote(true, [&] { calls.push_back("menu"); });
  EXPECT_TRUE(owner().stopping());
  owner().stopNote(false, [&] { calls.push_back("quit"); });
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"menu", "quit"}));
  EXPECT_FALSE(owner().stopping());

  const Note* note = services.notes().note(id);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->segments.size(), 1u);
  EXPECT_DOUBLE_EQ(note->duration, 42.0);
  EXPECT_EQ(note->title, "Plan");
  Log::flush();
  auto read = files::readAll(Log::file());
  std::string log = read ? *read : "";
  std::size_t stops = 0;
  for (auto at = log.find("note stopped seconds="); at != std::string::npos; at = log.find("note stopped seconds=", at + 1))
    ++stops;
  EXPECT_EQ(stops, 1u);

  // With nothing recording a stop only calls back.
  owner().stopNote(false, [&] { calls.push_back("idle"); });
  ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return calls.size() == 3; }));
}

}  // namespace
}  // namespace vuro
