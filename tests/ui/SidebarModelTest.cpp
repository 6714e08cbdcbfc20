#include "ui/main/SidebarModel.h"

#include <QSignalSpy>
#include <tuple>

#include "core/AccountFile.h"
#include "tests/ui/WindowFixture.h"
#include "ui/main/HomeContext.h"
#include "ui/main/MainViewModel.h"
#include "ui/model/SetupModel.h"

namespace vuro {
namespace {

using std::chrono::seconds;

class SidebarModelTest : public testing::WindowFixture {
 protected:
  SidebarModelTest() {
    fake.accessibility().isTrusted = false;
    fake.audio().devicesAnswer.access = AudioAccess::granted;
    fake.audio().devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
    fake.audio().devicesAnswer.defaultSource = "mic";
  }
  SidebarModel& sidebar() {
    if (!m_sidebar) {
      m_sidebar = std::make_unique<SidebarModel>();
      m_sidebar->setWindow(&window());
      executor.runUntilIdle();
    }
    return *m_sidebar;
  }
  std::vector<bool> done() {
    std::vector<bool> out;
    for (int i = 0; i < SidebarModel::kSteps; ++i) out.push_back(sidebar().stepDone(i));
    return out;
  }
  Uuid saveNote(double duration) {
    Note note;
    note.duration = duration;
    Uuid id = note.id;
    services.notes().save(std::move(note));
    return id;
  }
  void startRecording(const Uuid& id) {
    auto starting = model().session().startRecording(id);
    scope.spawn(std::move(starting));
    ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  }
  void stopRecording() {
    scope.spawn(model().session().stopRecording(false));
    ASSERT_TRUE(testing::notes::drainUntil(executor, [&] { return !model().session().recorder().noteID.get(); }));
  }
  void TearDown() override {
    if (model().session().recorder().noteID.get()) stopRecording();
    m_sidebar.reset();
  }

  TaskScope scope{executor};
  std::unique_ptr<SidebarModel> m_sidebar;
};

TEST_F(SidebarModelTest, TheChecklistFollowsEachStepAndIsGoneOnceAllAreDone) {
  QSignalSpy steps(&sidebar(), &SidebarModel::stepsChanged);
  // The microphone is read from the sound server at once; Accessibility is not trusted yet.
  EXPECT_EQ(done(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(sidebar().doneCount(), 1);
  EXPECT_TRUE(sidebar().showChecklist());
  EXPECT_EQ(sidebar().stepTitles(), (QStringList{"Allow the microphone", "Allow Accessibility", "Sign in to Vuro",
                                                  "Dictate something", "Record a note"}));

  // Not watched: a grant is not seen. Watched: within the poll's second.
  fake.accessibility().isTrusted = true;
  executor.advanceBy(seconds(2));
  EXPECT_FALSE(sidebar().stepDone(SidebarModel::accessibility));
  sidebar().setWatching(true);
  executor.runUntilIdle();
  EXPECT_TRUE(sidebar().stepDone(SidebarModel::accessibility));

  Dictation dictation;
  dictation.date = wall();
  dictation.text = "Hello";
  services.history().append(dictation);
  saveNote(0);
  EXPECT_EQ(done(), (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(sidebar().doneCount(), 4);
  ASSERT_TRUE((AccountFile{"tok", "ann@example.com"}.write().ok()));
  services.account().load();
  EXPECT_EQ(sidebar().doneCount(), 5);
  EXPECT_FALSE(sidebar().showChecklist());
  EXPECT_TRUE(sidebar().signedIn());
  EXPECT_EQ(sidebar().email(), "ann@example.com");
  EXPECT_EQ(sidebar().initial(), "A");

  // Clearing the history brings the checklist back, with that step open.
  services.history().clear();
  EXPECT_FALSE(sidebar().stepDone(SidebarModel::dictate));
  EXPECT_EQ(sidebar().doneCount(), 4);
  EXPECT_TRUE(sidebar().showChecklist());
  EXPECT_EQ(sidebar().stepsDone().size(), 5);
  EXPECT_EQ(steps.count(), 5);  // one per change of a step

  // A permission withdrawn is seen by the next poll; none once the window is hidden.
  fake.accessibility().isTrusted = false;
  sidebar().setWatching(false);
  executor.advanceBy(seconds(3));
  EXPECT_TRUE(sidebar().stepDone(SidebarModel::accessibility));
  EXPECT_FALSE(sidebar().access()->watching());
}

TEST_F(SidebarModelTest, EachStepDoesWhatItSaysAndADoneStepNothing) {
  int setups = 0;
  model().showSetup = [&] { ++setups; };
  struct Case {
    int step;
    std::optional<MainModel::Section> section;
    int setups;
  };
  const Case cases[] = {
      {SidebarModel::microphone, MainModel::Section::dictation, 0},  // done: nothing
      {SidebarModel::accessibility, MainModel::Section::dictation, 1},
      {SidebarModel::signIn, MainModel::Section::settings, 0},
      {SidebarModel::dictate, MainModel::Section::dictation, 0},
      {SidebarModel::recordNote, MainModel::Section::notes, 0},
  };
  for (const auto& c : cases) {
    model().section.set(MainModel::Section::dictation);
    setups = 0;
    sidebar().pressStep(c.step);
    EXPECT_EQ(model().section.get(), c.section) << c.step;
    EXPECT_EQ(setups, c.setups) << c.step;
  }
}

TEST_F(SidebarModelTest, TheSelectedItemMatchesThePageShown) {
  MainViewModel view;
  view.setWindow(&window());
  ASSERT_TRUE(view.home());
  QSignalSpy pages(&view, &MainViewModel::pageChanged);
  EXPECT_EQ(sidebar().section(), 0);
  EXPECT_EQ(view.page(), 0);
  sidebar().select(2);
  EXPECT_EQ(model().section.get(), MainModel::Section::dictionary);
  EXPECT_EQ(sidebar().section(), 2);
  EXPECT_EQ(view.page(), 2);
  // No section at all shows Home, with Dictation selected.
  model().section.set(std::nullopt);
  EXPECT_EQ(sidebar().section(), 0);
  EXPECT_EQ(view.page(), 0);
  EXPECT_EQ(pages.count(), 2);
  sidebar().select(7);
  EXPECT_EQ(model().section.get(), std::nullopt);

  // Home is fed from the settings, and its Sign in shows the settings.
  Config config = model().config();
  config.hotkey = "rightCommand";
  config.keepHistory = false;
  model().setConfig(config);
  EXPECT_EQ(view.home()->hotkey(), "rightCommand");
  EXPECT_FALSE(view.home()->keepHistory());
  Q_EMIT view.home()->signInRequested();
  EXPECT_EQ(model().section.get(), MainModel::Section::settings);
}

TEST_F(SidebarModelTest, TheBadgeClockCountsTheNoteFromItsRecordedPartAndNeverBackwards) {
  QSignalSpy recording(&sidebar(), &SidebarModel::recordingChanged);
  EXPECT_FALSE(sidebar().recording());
  EXPECT_EQ(sidebar().clock(), "");

  Uuid first = saveNote(0);
  startRecording(first);
  EXPECT_TRUE(sidebar().recording());
  EXPECT_EQ(sidebar().clock(), "0:00");
  executor.advanceBy(seconds(59));
  EXPECT_EQ(sidebar().clock(), "0:59");
  executor.advanceBy(seconds(3541));
  EXPECT_EQ(sidebar().clock(), "1:00:00");
  // The wall clock set back an hour changes nothing: the clock is the executor's.
  wall.now.secondsSinceReference -= 3600;
  executor.advanceBy(seconds(1));
  EXPECT_EQ(sidebar().clock(), "1:00:01");

  // The badge opens the recorded note from any section.
  model().section.set(MainModel::Section::settings);
  sidebar().openRecording();
  EXPECT_EQ(model().section.get(), MainModel::Section::notes);
  EXPECT_EQ(model().openNote.get(), first);

  stopRecording();
  EXPECT_FALSE(sidebar().recording());
  EXPECT_EQ(sidebar().clock(), "");
  EXPECT_EQ(recording.count(), 2);

  // Resuming a note with 90 s recorded starts at 1:30.
  Uuid resumed = saveNote(90);
  startRecording(resumed);
  EXPECT_EQ(sidebar().clock(), "1:30");
  executor.advanceBy(seconds(1));
  EXPECT_EQ(sidebar().clock(), "1:31");
  stopRecording();

  // A stored duration below zero never shows as a negative time.
  Uuid wild = saveNote(-50);
  startRecording(wild);
  EXPECT_EQ(sidebar().clock(), "0:00");
  executor.advanceBy(seconds(10));
  EXPECT_EQ(sidebar().clock(), "0:00");
}

TEST_F(SidebarModelTest, TheAccountRowShowsTheUpperCasedFirstCharacter) {
  struct Case {
    QString email, initial;
  };
  const Case cases[] = {
      {"anna@example.com", "A"},
      {"", ""},
      {QString::fromUtf8("élan@example.com"), QString::fromUtf8("É")},
      {QString::fromUtf8("e\u0301lan@example.com"), QString::fromUtf8("E\u0301")},
      {QString::fromUtf8("🎤@example.com"), QString::fromUtf8("🎤")},
      {"9lives@example.com", "9"},
  };
  for (const auto& c : cases) EXPECT_EQ(SidebarModel::initialOf(c.email), c.initial) << c.email.toStdString();
  EXPECT_FALSE(sidebar().signedIn());
  EXPECT_EQ(sidebar().email(), "");
}

// Without a tray the sidebar carries the tray menu's items; a choice reaches the shell only for
// an item it still offers.
TEST_F(SidebarModelTest, CarriesTheShellsItemsAndPassesOnlyLiveChoices) {
  QSignalSpy changes(&sidebar(), &SidebarModel::shellItemsChanged);
  EXPECT_TRUE(sidebar().shellItems().isEmpty());
  int openings = 0;
  std::vector<std::size_t> chosen;
  model().shellMenuOpening = [&] { ++openings; };
  model().chooseShellItem = [&](std::size_t index) { chosen.push_back(index); };

  model().shellMenu.set({{"config.json cannot be read: bad", false}, {"", true}, {"New Note", true}, {"Quit Vuro", true}});
  ASSERT_EQ(changes.count(), 1);
  const QVariantList items = sidebar().shellItems();
  ASSERT_EQ(items.size(), 4);
  auto row = [&](int i) {
    QVariantMap m = items[i].toMap();
    return std::make_tuple(m["title"].toString().toStdString(), m["enabled"].toBool(), m["separator"].toBool());
  };
  EXPECT_EQ(row(0), std::make_tuple(std::string("config.json cannot be read: bad"), false, false));
  EXPECT_EQ(row(1), std::make_tuple(std::string(), true, true));
  EXPECT_EQ(row(3), std::make_tuple(std::string("Quit Vuro"), true, false));
  model().shellMenu.set(model().shellMenu.get());
  EXPECT_EQ(changes.count(), 1);

  sidebar().openingShellMenu();
  EXPECT_EQ(openings, 1);
  for (int index : {0, 1, -1, 4, 99}) sidebar().chooseShellItem(index);  // disabled, separator, none
  EXPECT_TRUE(chosen.empty());
  sidebar().chooseShellItem(3);
  EXPECT_EQ(chosen, (std::vector<std::size_t>{3}));

  // A tray took the menu: nothing is offered, nothing chosen.
  model().shellMenu.set({});
  EXPECT_EQ(changes.count(), 2);
  EXPECT_TRUE(sidebar().shellItems().isEmpty());
  sidebar().chooseShellItem(0);
  EXPECT_EQ(chosen.size(), 1u);
}

}  // namespace
}  // namespace vuro
