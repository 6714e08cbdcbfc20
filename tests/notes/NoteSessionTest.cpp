#include "notes/NoteSession.h"

#include <gtest/gtest.h>

#include <future>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/notes/ScriptedSpeech.h"
#include "tests/support/Async.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"

namespace vuro::testing::notes {
namespace {

using std::chrono::seconds;
using Reply = StandInService::Reply;
using Recognized = SpeechRecognizer::Recognized;

class NoteSessionTest : public ::testing::Test {
 protected:
  NoteSessionTest() {
    std::filesystem::create_directories(paths::logFolder());
    service.useAsServer();
    service.script("notes/summary", Reply::json(200, R"({"title":"Plan","summary":"We agreed."})"));
    service.script("notes/ask", Reply::json(200, R"({"answer":"Yes."})"));
    service.script("notes/ask-all", Reply::json(200, R"({"answer":"Twice."})"));
    auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
    monitor.isMonitor = true;
    engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
    engine.devicesAnswer.defaultSource = "mic";
    services.load();
  }
  ~NoteSessionTest() override {
    speech.release();
    Log::flush();
  }

  NoteSession& session() {
    if (!m_session)
      m_session = std::make_unique<NoteSession>(NoteSession::Parts{
          executor, services.workers(), services.notes(), services.clients(), engine, speech, services.settings()});
    return *m_session;
  }
  template <class T>
  void run(Task<T> task) {
    ASSERT_TRUE(finish(executor, std::move(task)));
  }
  void run(Task<void> task) {
    auto wrapped = [](Task<void> t) -> Task<bool> {
      co_await std::move(t);
      co_return true;
    };
    ASSERT_TRUE(finish(executor, wrapped(std::move(task))));
  }
  void say(std::size_t stream, Recognized r) {
    speech.say(stream, std::move(r));
    drainUntil(executor, [] { return true; });
    executor.runUntilIdle();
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
  std::string log() {
    Log::flush();
    auto text = files::readAll(Log::file());
    return text ? *text : "";
  }

  TempHome home;
  ManualExecutor executor;
  StandInService service;
  Services services{executor, testServices()};
  FakeAudioEngine engine{executor};
  ScriptedSpeech speech;
  std::unique_ptr<NoteSession> m_session;
};

TEST_F(NoteSessionTest, ARecordedNoteIsSavedLiveThenStoppedAndSummarized) {
  auto id = session().newNote("", "");
  ASSERT_TRUE(drainUntil(executor, [&] { return session().recorder().isRecording(); }));
  EXPECT_TRUE(session().isRecording(id));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  say(1, {"ten meters", 4.0, 5.0, true});
  say(0, {"go forward", 1.0, 2.0, true});
  // The live save: the run's segments sorted by start.
  ASSERT_EQ(stored(id).segments.size(), 2u);
  EXPECT_EQ(stored(id).segments[0].text, "Go forward.");  // written as a sentence
  EXPECT_EQ(stored(id).duration, 0);

  executor.advanceBy(seconds(42));
  run(session().stopRecording(true));
  Note note = stored(id);
  EXPECT_DOUBLE_EQ(note.duration, 42.0);
  ASSERT_EQ(note.segments.size(), 2u);
  EXPECT_EQ(note.segments[1].source, Note::Source::them);
  EXPECT_EQ(note.title, "Plan");
  EXPECT_EQ(note.summary, "We agreed.");
  EXPECT_FALSE(session().noteError.get());
  EXPECT_TRUE(session().summarizing.get().empty());
  auto text = log();
  EXPECT_NE(text.find("note stopped seconds=42 segments=2 device=\"mic microphone\""), std::string::npos) << text;
  EXPECT_NE(text.find(" call_frames=2048 call_peak="), std::string::npos) << text;
}

TEST_F(NoteSessionTest, TheLiveSaveWritesEachFinalIntoTheNoteFile) {
  auto id = saveNote(30, {{5, Note::Source::me, "earlier"}});
  run(session().startRecording(id));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  say(1, {"ten meters", 4.0, 5.0, true});
  say(0, {"go forward", 1.0, 2.0, true});
  // Written on a worker; the store has it at once.
  EXPECT_EQ(stored(id).segments.size(), 3u);
  services.notes().flush();
  auto onDisk = Note::readAll();
  ASSERT_EQ(onDisk.size(), 1u);
  EXPECT_EQ(onDisk[0], stored(id));
  ASSERT_EQ(onDisk[0].segments.size(), 3u);
  EXPECT_EQ(onDisk[0].segments[1].text, "Go forward.");
  run(session().stopRecording(false));
  services.notes().flush();
  EXPECT_EQ(Note::readAll().at(0), stored(id));
}

// Other notes kept since the last final push the recording note out of memory: the next final
// reads it on the workers and saves the whole run, with what was typed meanwhile.
TEST_F(NoteSessionTest, TheLiveSaveOfANoteNoLongerKeptSavesTheWholeRun) {
  auto id = saveNote(0, {{0.5, Note::Source::me, "earlier"}});
  run(session().startRecording(id));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  say(0, {"first words", 1.0, 2.0, true});
  Note typed = stored(id);
  typed.thoughts = "ask Bob";
  services.notes().save(typed);
  for (std::size_t i = 0; i < NotesStore::kWholeNotesKept; ++i) saveNote(0, {});
  say(0, {"second words", 3.0, 4.0, true});
  ASSERT_TRUE(drainUntil(executor, [&] { return services.notes().entry(id)->segmentCount == 3; }));
  Note note = stored(id);
  EXPECT_EQ(note.segments[2].text, "Second words.");
  EXPECT_EQ(note.thoughts, "ask Bob");
  run(session().stopRecording(false));
  EXPECT_EQ(stored(id).segments.size(), 3u);
}

TEST_F(NoteSessionTest, AResumedNoteKeepsItsSegmentsAndQuestionsReferToItsTimeline) {
  auto id = saveNote(60, {{5, Note::Source::me, "earlier"}}, "Standup");
  run(session().startRecording(id));
  ASSERT_TRUE(session().recorder().isRecording());
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  say(0, {"later", 2.0, 3.0, true});
  ASSERT_EQ(stored(id).segments.size(), 2u);
  EXPECT_EQ(stored(id).segments[0].text, "earlier");
  EXPECT_NEAR(stored(id).segments[1].start, 62.0, 0.1);

  executor.advanceBy(seconds(10));
  run(session().ask("Who spoke?", id));
  auto body = *service.requests("notes/ask").back().json();
  EXPECT_EQ(body["elapsed_seconds"], 70);
  ASSERT_EQ(stored(id).exchanges.size(), 1u);
  EXPECT_EQ(stored(id).exchanges[0].answer, "Yes.");
  run(session().ask(" \n ", id));
  EXPECT_EQ(service.requests("notes/ask").size(), 1u);

  run(session().stopRecording(true));
  EXPECT_EQ(stored(id).title, "Standup");  // a title the user typed stays
  EXPECT_DOUBLE_EQ(stored(id).duration, 70.0);
  EXPECT_EQ(stored(id).segments.size(), 2u);
}

TEST_F(NoteSessionTest, ASecondRecordWhileAStartIsAwaitedDoesNothing) {
  auto first = saveNote(0, {{1, Note::Source::me, "first's"}});
  auto second = saveNote(0, {{1, Note::Source::me, "second's"}});
  engine.holdOpens = true;
  TaskScope scope(executor);
  scope.spawn(session().startRecording(first));
  ASSERT_TRUE(drainUntil(executor, [&] { return engine.opened().size() == 1; }));
  run(session().startRecording(second));
  engine.holdOpens = false;
  engine.releaseOpens();
  ASSERT_TRUE(drainUntil(executor, [&] { return session().recorder().isRecording(); }));
  EXPECT_TRUE(session().isRecording(first));
  EXPECT_EQ(engine.opened().size(), 2u);
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  say(0, {"new words", 3.0, 4.0, true});
  ASSERT_EQ(stored(first).segments.size(), 2u);
  EXPECT_EQ(stored(first).segments[0].text, "first's");
  EXPECT_EQ(stored(second).segments.size(), 1u);
}

TEST_F(NoteSessionTest, TheFinalSaveWritesTheNoteTheLiveSaveWrote) {
  auto id = saveNote(0, {{0.5, Note::Source::me, "base"}});
  run(session().startRecording(id));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  // Results that come only while stopping still reach the recording note.
  speech.atFinish(0, {"at the end", 2.0, 3.0, true});
  run(session().stopRecording(false));
  Note note = stored(id);
  ASSERT_EQ(note.segments.size(), 2u);
  EXPECT_EQ(note.segments[1].text, "At the end.");
  EXPECT_EQ(services.notes().notes().size(), 1u);
  EXPECT_TRUE(service.requests("notes/summary").empty());
}

// A double click, the menu's stop and a quit while the first stop still waits for the
// recognizers: the run is saved, logged and summarized once, never replaced by an empty one.
TEST_F(NoteSessionTest, StopsDuringARunningStopWaitForIt) {
  auto id = saveNote(0, {});
  run(session().startRecording(id));
  engine.deliverLevel(0.5f);
  executor.runUntilIdle();
  say(0, {"we ship on friday", 1.0, 2.0, true});
  executor.advanceBy(seconds(40));
  speech.stick();
  TaskScope scope(executor);
  bool quitDone = false;
  auto quit = [](Task<void> stop, bool* done) -> Task<void> {
    co_await std::move(stop);
    *done = true;
  };
  scope.spawn(session().stopRecording(true));
  executor.runUntilIdle();
  EXPECT_TRUE(session().isStopping());
  scope.spawn(session().stopRecording(true));
  scope.spawn(quit(session().stopRecording(false), &quitDone));
  executor.runUntilIdle();
  EXPECT_FALSE(quitDone);
  speech.release();
  ASSERT_TRUE(drainUntil(executor, [&] { return quitDone && session().summarizing.get().empty(); }));
  ASSERT_TRUE(drainUntil(executor, [&] { return !stored(id).summary.empty(); }));
  EXPECT_FALSE(session().isStopping());
  Note note = stored(id);
  ASSERT_EQ(note.segments.size(), 1u);
  EXPECT_EQ(note.segments[0].text, "We ship on Friday.");
  EXPECT_DOUBLE_EQ(note.duration, 40.0);
  EXPECT_FALSE(session().noteError.get());
  EXPECT_EQ(service.requests("notes/summary").size(), 1u);
  auto text = log();
  auto first = text.find("note stopped");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("note stopped", first + 1), std::string::npos) << text;
}

TEST_F(NoteSessionTest, StopMessages) {
  struct Row {
    const char* name;
    int runSeconds;
    bool speech;
    std::optional<std::string> error;
  };
  const Row rows[] = {
      {"quiet computer audio in a long run", 31, true, NoteSession::computerAudioHint()},
      {"quiet computer audio in a run of exactly 30 s", 30, true, std::nullopt},
      {"nothing recognized", 31, false, std::string("The microphone (mic microphone) is very quiet: nothing heard")},
  };
  for (const auto& row : rows) {
    auto id = saveNote(0, {});
    session().noteError.set(std::nullopt);
    run(session().startRecording(id));
    engine.deliverLevel(0.001f);
    executor.runUntilIdle();
    if (row.speech) say(speech.opened() - 2, {"words", 1.0, 2.0, true});
    executor.advanceBy(seconds(row.runSeconds));
    run(session().stopRecording(false));
    EXPECT_EQ(session().noteError.get(), row.error) << row.name;
    EXPECT_DOUBLE_EQ(stored(id).duration, row.runSeconds) << row.name;
  }
  EXPECT_TRUE(service.requests("notes/summary").empty());
}

// A run that heard nothing still ends the note: what it already holds gets its title and summary.
TEST_F(NoteSessionTest, ASilentRunSummarizesANoteThatHasMaterial) {
  struct Row {
    const char* name;
    std::string thoughts;
    std::vector<Note::Segment> earlier;
    bool asked;
  };
  const Row rows[] = {
      {"typed notes", "ask Bob about the budget", {}, true},
      {"segments of an earlier run", "", {{0.5, Note::Source::me, "we ship on friday"}}, true},
      {"typed notes of white space only", " \n\t", {}, false},
      {"nothing at all", "", {}, false},
  };
  for (const auto& row : rows) {
    Note note;
    note.thoughts = row.thoughts;
    note.segments = row.earlier;
    note.duration = row.earlier.empty() ? 0 : 12;
    Uuid id = note.id;
    services.notes().save(std::move(note));
    std::size_t before = service.requests("notes/summary").size();
    run(session().startRecording(id));
    engine.deliverLevel(0.001f);
    executor.runUntilIdle();
    executor.advanceBy(seconds(5));
    run(session().stopRecording(true));
    EXPECT_EQ(service.requests("notes/summary").size() - before, row.asked ? 1u : 0u) << row.name;
    EXPECT_EQ(stored(id).summary, row.asked ? "We agreed." : "") << row.name;
    EXPECT_EQ(stored(id).title, row.asked ? "Plan" : "") << row.name;
    // The silence is still told.
    EXPECT_EQ(session().noteError.get(), std::string("The microphone (mic microphone) is very quiet: nothing heard"))
        << row.name;
  }
}

TEST_F(NoteSessionTest, StoppingWhenNothingRecordsDoesNothing) {
  run(session().stopRecording(true));
  EXPECT_EQ(log().find("note stopped"), std::string::npos);
}

TEST_F(NoteSessionTest, MicrophoneOnlyWhenTheComputerAudioIsRefused) {
  engine.devicesAnswer.sources.pop_back();
  auto id = saveNote(0, {});
  run(session().startRecording(id));
  EXPECT_TRUE(session().recorder().isRecording());
  ASSERT_TRUE(session().noteError.get());
  EXPECT_EQ(session().noteError.get()->rfind(NoteSession::micOnlyPrefix(), 0), 0u);
  run(session().stopRecording(false));
}

// The other side's capture follows a new default output during a call; when no output is left
// to record, the note says that the other side stopped, and the microphone records on.
TEST_F(NoteSessionTest, TheOtherSideFollowsTheOutputAndTheNoteSaysWhenItStops) {
  auto id = saveNote(0, {});
  run(session().startRecording(id));
  ASSERT_TRUE(session().recorder().isRecording());
  EXPECT_FALSE(session().noteError.get());
  auto headphones = FakeAudioEngine::source("headphones.monitor", "usb", "headphone");
  headphones.isMonitor = true;
  engine.devicesAnswer.sources.insert(engine.devicesAnswer.sources.begin(), headphones);
  engine.change();
  executor.runUntilIdle();
  EXPECT_EQ(engine.capturing(), (std::vector<std::string>{"mic", "headphones.monitor"}));
  EXPECT_FALSE(session().noteError.get());

  engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal")};
  engine.change();
  executor.runUntilIdle();
  EXPECT_EQ(engine.capturing(), (std::vector<std::string>{"mic"}));
  EXPECT_EQ(session().noteError.get(), NoteSession::micOnlyPrefix() + NoteRecorder::kOtherSideStopped +
                                           "This computer has no sound output whose audio could be recorded");
  EXPECT_TRUE(session().recorder().isRecording());
  say(0, {"still heard", 1.0, 2.0, true});
  executor.advanceBy(seconds(10));
  run(session().stopRecording(false));
  EXPECT_EQ(stored(id).segments.size(), 1u);
  ASSERT_TRUE(session().recorder().callStats.get());
  EXPECT_EQ(session().recorder().callStats.get()->restarts, 1);
  EXPECT_NE(log().find("note call audio reattached source=headphones.monitor"), std::string::npos) << log();
}

TEST_F(NoteSessionTest, StartFailuresBecomeTheNoteError) {
  speech.openFailure = Failure::system("The speech model could not be loaded");
  auto id = saveNote(0, {});
  run(session().startRecording(id));
  EXPECT_FALSE(session().recorder().isRecording());
  EXPECT_EQ(session().noteError.get(), "The speech model could not be loaded");
}

TEST_F(NoteSessionTest, DeleteRefusesTheRecordingNote) {
  auto recording = session().newNote("", "");
  ASSERT_TRUE(drainUntil(executor, [&] { return session().recorder().isRecording(); }));
  EXPECT_FALSE(session().deleteNote(recording));
  EXPECT_TRUE(services.notes().note(recording));
  auto other = saveNote(0, {});
  EXPECT_TRUE(session().deleteNote(other));
  EXPECT_FALSE(services.notes().note(other));
  run(session().stopRecording(false));
}

// Holds a worker pool's only thread until released (at the latest when it goes).
struct HeldWorker {
  explicit HeldWorker(WorkerPool& pool) {
    pool.submit([opened = m_open.get_future().share()] { opened.wait(); });
  }
  ~HeldWorker() { release(); }
  void release() {
    if (!m_released) m_open.set_value();
    m_released = true;
  }

 private:
  std::promise<void> m_open;
  bool m_released = false;
};

// A workflow on a note the store does not keep in memory waits for its read on the workers:
// the main thread goes on meanwhile, and the workflow ends as it would on a kept note.
TEST_F(NoteSessionTest, ANoteNotInMemoryIsReadOnTheWorkersFirst) {
  enum class Operation { record, summarize, ask };
  struct Row {
    const char* name;
    Operation operation;
  };
  const Row rows[] = {{"record", Operation::record}, {"summarize", Operation::summarize}, {"ask", Operation::ask}};
  for (const auto& row : rows) {
    auto id = saveNote(60, {{5, Note::Source::me, "earlier"}}, "Standup");
    services.notes().flush();
    services.notes().load();  // only the list: no note is kept whole
    WorkerPool pool(1);
    NoteSession cold(
        NoteSession::Parts{executor, pool, services.notes(), services.clients(), engine, speech, services.settings()});
    HeldWorker held(pool);
    TaskScope scope(executor);
    switch (row.operation) {
      case Operation::record: scope.spawn(cold.startRecording(id)); break;
      case Operation::summarize: scope.spawn(cold.summarize(id)); break;
      case Operation::ask: scope.spawn(cold.ask("Who spoke?", id)); break;
    }
    executor.runUntilIdle();
    EXPECT_EQ(scope.active(), 1u) << row.name;
    EXPECT_FALSE(cold.recorder().isStarting()) << row.name;
    // The read is part of the start: a second note's start meanwhile would be dropped.
    EXPECT_EQ(cold.isStarting(), row.operation == Operation::record) << row.name;
    EXPECT_TRUE(cold.summarizing.get().empty()) << row.name;
    EXPECT_TRUE(cold.asking.get().empty()) << row.name;
    held.release();
    if (row.operation == Operation::record) {
      ASSERT_TRUE(drainUntil(executor, [&] { return cold.recorder().isRecording(); })) << row.name;
      engine.deliverLevel(0.5f);
      executor.runUntilIdle();
      say(speech.opened() - 2, {"later", 2.0, 3.0, true});
      ASSERT_EQ(stored(id).segments.size(), 2u) << row.name;
      EXPECT_EQ(stored(id).segments[0].text, "earlier") << row.name;
      run(cold.stopRecording(false));
    } else {
      ASSERT_TRUE(drainUntil(executor, [&] { return scope.active() == 0; })) << row.name;
    }
    Note note = stored(id);
    EXPECT_EQ(note.summary, row.operation == Operation::summarize ? "We agreed." : "") << row.name;
    EXPECT_EQ(note.exchanges.size(), row.operation == Operation::ask ? 1u : 0u) << row.name;
    EXPECT_FALSE(cold.noteError.get()) << row.name;
  }
}

TEST_F(NoteSessionTest, QuestionsAcrossNotes) {
  run(session().askLibrary("Anything?"));
  EXPECT_FALSE(session().libraryAnswer.get());
  saveNote(10, {{1, Note::Source::me, "hello"}});
  run(session().askLibrary("  "));
  EXPECT_FALSE(session().libraryAnswer.get());
  run(session().askLibrary("How often?"));
  ASSERT_TRUE(session().libraryAnswer.get());
  EXPECT_EQ(session().libraryAnswer.get()->answer, "Twice.");
  service.script("notes/ask-all", Reply::error(500, "server_error", "Broken"));
  run(session().askLibrary("Again?"));
  EXPECT_EQ(session().libraryAnswer.get()->answer.rfind("No answer: ", 0), 0u);
  EXPECT_FALSE(session().askingLibrary.get());
  EXPECT_FALSE(session().noteError.get());
}

TEST_F(NoteSessionTest, OfTwoQuestionsAcrossNotesOnlyTheLaterIsAnswered) {
  saveNote(10, {{1, Note::Source::me, "hello"}});
  struct Row {
    const char* name;
    std::chrono::milliseconds first, second;
  };
  // The first reply always waits long enough for the second question to be asked.
  const Row rows[] = {{"the older answer comes last", std::chrono::milliseconds(400), std::chrono::milliseconds(0)},
                      {"the older answer comes first", std::chrono::milliseconds(200), std::chrono::milliseconds(500)}};
  for (const auto& row : rows) {
    Reply first = Reply::json(200, R"({"answer":"Old."})"), second = Reply::json(200, R"({"answer":"New."})");
    first.delay = row.first;
    second.delay = row.second;
    service.script("notes/ask-all", {first, second});
    const std::size_t before = service.requests("notes/ask-all").size();
    TaskScope scope(executor);
    scope.spawn(session().askLibrary("Earlier?"));
    ASSERT_TRUE(drainUntil(executor, [&] { return service.requests("notes/ask-all").size() == before + 1; }));
    scope.spawn(session().askLibrary("Later?"));
    // Until the later answer is in, the older one never shows.
    ASSERT_TRUE(drainUntil(executor, [&] {
      EXPECT_NE(session().libraryAnswer.get() ? session().libraryAnswer.get()->answer : "", "Old.") << row.name;
      return scope.active() == 0;
    }));
    ASSERT_TRUE(session().libraryAnswer.get()) << row.name;
    EXPECT_EQ(session().libraryAnswer.get()->question, "Later?") << row.name;
    EXPECT_EQ(session().libraryAnswer.get()->answer, "New.") << row.name;
    EXPECT_FALSE(session().askingLibrary.get()) << row.name;
  }
}

TEST_F(NoteSessionTest, SummaryNeedsSegmentsOrTypedNotes) {
  auto empty = saveNote(0, {});
  run(session().summarize(empty));
  EXPECT_TRUE(service.requests("notes/summary").empty());
  Note typed;
  typed.thoughts = "ask Bob";
  auto id = typed.id;
  services.notes().save(typed);
  run(session().summarize(id));
  EXPECT_EQ(stored(id).summary, "We agreed.");
  service.script("notes/summary", Reply::error(500, "server_error", "Broken"));
  run(session().summarize(id));
  EXPECT_EQ(session().noteError.get()->rfind("No summary: ", 0), 0u);
}

TEST_F(NoteSessionTest, UnicodeSpacesAloneAreBlank) {
  // No-break, em, ideographic and narrow no-break spaces, with and without ASCII ones.
  const std::string blanks[] = {"\u00A0", "\u2003\u3000", " \u202F\n", "\u2028\t"};
  for (const auto& b : blanks) {
    const std::size_t asked = service.requests("notes/ask").size(), across = service.requests("notes/ask-all").size();
    auto id = saveNote(10, {{1, Note::Source::me, "hello"}}, b);
    run(session().ask(b, id));
    run(session().askLibrary(b));
    EXPECT_EQ(service.requests("notes/ask").size(), asked) << b;
    EXPECT_EQ(service.requests("notes/ask-all").size(), across) << b;
    run(session().summarize(id));
    EXPECT_EQ(stored(id).title, "Plan") << b;  // a blank title takes the service's

    Note typed;
    typed.thoughts = b;
    services.notes().save(typed);
    const std::size_t summaries = service.requests("notes/summary").size();
    run(session().summarize(typed.id));
    EXPECT_EQ(service.requests("notes/summary").size(), summaries) << b;  // blank typed notes are no material
  }
}

}  // namespace
}  // namespace vuro::testing::notes
