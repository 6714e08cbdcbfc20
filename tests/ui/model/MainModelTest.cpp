#include "ui/model/MainModel.h"

#include <gtest/gtest.h>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "notes/CalendarSource.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/fake/FakeCalendar.h"
#include "platform/fake/FakeUrlOpener.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/notes/ScriptedSpeech.h"
#include "tests/support/Async.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"

namespace vuro::testing::notes {
namespace {

class SilentCenter final : public ReminderCenter {
 public:
  Task<bool> replace(std::vector<Reminder>) override { co_return true; }
};

class MainModelTest : public ::testing::Test {
 protected:
  MainModelTest() {
    std::filesystem::create_directories(paths::logFolder());
    service.useAsServer();
    auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
    monitor.isMonitor = true;
    engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
    engine.devicesAnswer.defaultSource = "mic";
    services.load();
  }
  ~MainModelTest() override {
    speech.release();
    Log::flush();
  }

  MainModel& model() {
    if (!m_model)
      m_model = std::make_unique<MainModel>(MainModel::Parts{executor, services.workers(), services.notes(),
                                                             services.clients(), engine, speech, meetings});
    return *m_model;
  }
  void run(Task<void> task) {
    auto wrapped = [](Task<void> t) -> Task<bool> {
      co_await std::move(t);
      co_return true;
    };
    ASSERT_TRUE(finish(executor, wrapped(std::move(task))));
  }
  Note stored(const Uuid& id) { return *services.notes().note(id); }
  Uuid saveNote(double duration, std::vector<Note::Segment> segments, std::string title = "") {
    Note note;
    note.title = std::move(title);
    note.duration = duration;
    note.segments = std::move(segments);
    Uuid id = note.id;
    services.notes().save(std::move(note));
    return id;
  }

  TempHome home;
  ManualExecutor executor;
  StandInService service;
  Services services{executor, testServices()};
  FakeAudioEngine engine{executor};
  ScriptedSpeech speech;
  FakeCalendar calendar{executor};
  CalendarSource source{calendar, nullptr};
  SilentCenter center;
  FakeUrlOpener opener;
  WallClock wall;
  Meetings meetings{executor, source, center, opener, [this] { return wall(); }};
  std::unique_ptr<MainModel> m_model;
};

TEST_F(MainModelTest, ANewNoteIsOpenedInTheNotesAndRecorded) {
  model().newNote("", "");
  auto id = model().openNote.get();
  ASSERT_TRUE(id);
  EXPECT_EQ(model().section.get(), MainModel::Section::notes);
  ASSERT_TRUE(drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  EXPECT_TRUE(model().session().isRecording(*id));
  run(model().session().stopRecording(false));
}

TEST_F(MainModelTest, DeleteSparesTheRecordingNoteAndClosesTheOpenOne) {
  model().newNote("", "");
  auto recording = *model().openNote.get();
  ASSERT_TRUE(drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  model().deleteNote(recording);
  EXPECT_TRUE(services.notes().note(recording));
  auto other = saveNote(0, {});
  model().openNote.set(other);
  model().deleteNote(other);
  EXPECT_FALSE(model().openNote.get());
  EXPECT_FALSE(services.notes().note(other));
  run(model().session().stopRecording(false));
}

TEST_F(MainModelTest, RecordingAMeeting) {
  Meeting meeting;
  meeting.title = "Weekly <b>sync</b>";
  meeting.attendees = {"Ann", "Bob"};
  model().answerReminder(meeting, true);
  auto id = *model().openNote.get();
  EXPECT_EQ(stored(id).title, "Weekly <b>sync</b>");
  EXPECT_EQ(stored(id).thoughts, "With: Ann, Bob");
  // While its start is under way, another Record makes no second note that could not record.
  EXPECT_TRUE(model().session().isStarting());
  model().record(Meeting{});
  EXPECT_EQ(services.notes().notes().size(), 1u);
  ASSERT_TRUE(drainUntil(executor, [&] { return model().session().recorder().isRecording(); }));
  // While it records, another meeting's Record shows the recording note.
  model().openNote.set(std::nullopt);
  model().section.set(MainModel::Section::dictation);
  Meeting other;
  model().record(other);
  EXPECT_EQ(model().openNote.get(), id);
  EXPECT_EQ(model().section.get(), MainModel::Section::notes);
  EXPECT_EQ(services.notes().notes().size(), 1u);
  run(model().session().stopRecording(false));
  Meeting alone;
  model().answerReminder(alone, false);
  EXPECT_EQ(services.notes().notes().size(), 1u);
}

TEST_F(MainModelTest, SettingsAreLoadedWrittenAndReloaded) {
  std::filesystem::remove(Config::file());
  services.settings().reload();
  model();
  EXPECT_TRUE(std::filesystem::exists(Config::file()));  // the missing file was written with the defaults
  Config changed = model().config();
  changed.keepHistory = !changed.keepHistory;
  model().setConfig(changed);
  EXPECT_EQ(Config::load()->keepHistory, changed.keepHistory);
  ASSERT_TRUE(files::writeAtomically(Config::file(), "{"));
  model().reloadConfig();
  ASSERT_TRUE(model().configError.get());
  EXPECT_EQ(model().configError.get()->rfind("config.json cannot be read: ", 0), 0u);
  EXPECT_EQ(model().config(), changed);
  // Mended on disk: the store's next reading (its file watch) clears the error without a reload here.
  ASSERT_TRUE(files::writeAtomically(Config::file(), R"({"keepHistory": false})"));
  services.settings().reload();
  EXPECT_FALSE(model().configError.get());
  EXPECT_FALSE(model().config().keepHistory);
}

}  // namespace
}  // namespace vuro::testing::notes
