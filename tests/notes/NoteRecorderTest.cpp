#include "notes/NoteRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

#include "core/async/ManualExecutor.h"
#include "core/async/TaskScope.h"
#include "notes/LogText.h"
#include "platform/fake/FakeAudioEngine.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/notes/ScriptedSpeech.h"
#include "tests/support/Async.h"
#include "tests/support/TempHome.h"

namespace vuro::testing::notes {
namespace {

using std::chrono::seconds;
using Recognized = SpeechRecognizer::Recognized;
constexpr double kBlock = 2048.0 / 48000.0;  // the fake engine's block, in seconds

class NoteRecorderTest : public ::testing::Test {
 protected:
  NoteRecorderTest() {
    auto monitor = FakeAudioEngine::source("speakers.monitor", "", "", {48000, 1});
    monitor.isMonitor = true;
    engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "pci", "internal"), monitor};
    engine.devicesAnswer.defaultSource = "mic";
  }
  ~NoteRecorderTest() override { speech.release(); }

  Result<void> start(Note n, Config c = {}) {
    auto result = finish(executor, recorder.start(std::move(n), std::move(c)));
    return result ? *result : Result<void>(Failure::system("never answered"));
  }
  NoteRecorder::Stopped stop() {
    auto result = finish(executor, recorder.stop());
    return result ? *result : NoteRecorder::Stopped{};
  }
  // A result the recognizer of one side reports, and the executor passes on.
  void say(std::size_t stream, Recognized r) {
    speech.say(stream, std::move(r));
    drainUntil(executor, [] { return true; });
    executor.runUntilIdle();
  }

  TempHome home;
  ManualExecutor executor;
  WorkerPool workers{2};
  FakeAudioEngine engine{executor};
  ScriptedSpeech speech;
  NoteRecorder recorder{executor, workers, engine, speech};
  Note note;
};

TEST_F(NoteRecorderTest, FinalsLandOnTheNoteTimelineFromEachSidesOwnOrigin) {
  note.duration = 125.0;
  // The monitor opens two seconds after the microphone: its stream's time zero is later.
  engine.holdOpens = true;
  std::optional<Result<void>> started;
  TaskScope scope(executor);
  scope.spawn(into(recorder.start(note, Config{}), &started));
  ASSERT_TRUE(drainUntil(executor, [&] { return engine.opened().size() == 1; }));
  engine.releaseOpens();
  engine.deliverLevel(0.3f);  // the microphone's first block, at time 0
  ASSERT_TRUE(drainUntil(executor, [&] { return engine.opened().size() == 2; }));
  executor.advanceBy(seconds(2));
  engine.releaseOpens();
  ASSERT_TRUE(drainUntil(executor, [&] { return started.has_value(); }));
  ASSERT_TRUE(*started);
  ASSERT_TRUE(recorder.isRecording());
  EXPECT_EQ(recorder.noteID.get(), note.id);
  engine.deliverLevel(0.3f);  // both sides; the monitor's first, at 2 s

  say(0, {"go forward", 2.5, 3.0, true});  // me: 0.5 s into the run
  say(1, {"ten meters", 1.0, 1.5, true});  // them: 3 s into the run
  ASSERT_EQ(recorder.segments.get().size(), 2u);
  // The run's timeline counts from startedAt; each side's times from its own first block.
  double run = std::chrono::duration<double>(recorder.startedAt.get()->time_since_epoch()).count();
  EXPECT_NEAR(recorder.segments.get()[0].start, 125.0 + (0 - kBlock - run) + 2.5, 1e-3);
  EXPECT_NEAR(recorder.segments.get()[1].start, 125.0 + (2 - kBlock - run) + 1.0, 1e-3);
  EXPECT_LT(recorder.segments.get()[0].start, recorder.segments.get()[1].start);
  EXPECT_EQ(recorder.segments.get()[1].source, Note::Source::them);

  executor.advanceBy(seconds(300));
  auto stopped = stop();
  EXPECT_NEAR(stopped.duration, 125.0 + 302.0 - run, 1e-6);
  ASSERT_EQ(stopped.segments.size(), 2u);
  EXPECT_EQ(stopped.segments[0].text, "Go forward.");  // written as sentences
  EXPECT_EQ(stopped.segments[1].text, "Ten meters.");
  ASSERT_TRUE(recorder.callStats.get());
  EXPECT_EQ(recorder.callStats.get()->frames, 2048);
}

TEST_F(NoteRecorderTest, PendingAndFinalTextsAreTrimmedPerSide) {
  Config config;
  config.recordCallAudio = false;
  ASSERT_TRUE(start(note, config));
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  say(0, {"  hello th ", 0.1, 0.5, false});
  EXPECT_EQ(recorder.pending.get().at(Note::Source::me), "Hello Th");  // not ended yet
  say(0, {" \n ", 0.1, 0.5, false});
  EXPECT_EQ(recorder.pending.get().at(Note::Source::me), "");
  say(0, {"  \t", 0.1, 0.5, true});
  EXPECT_TRUE(recorder.pending.get().empty());
  EXPECT_TRUE(recorder.segments.get().empty());
  auto stopped = stop();
  EXPECT_FALSE(recorder.callStats.get());
  EXPECT_FALSE(recorder.callProblem.get());
  EXPECT_EQ(recorder.micStats.get().frames, 2048);
  EXPECT_FALSE(recorder.noteID.get());
  EXPECT_FALSE(recorder.startedAt.get());
}

// Both sides hear the vocabulary, and their words are written with it as sentences.
TEST_F(NoteRecorderTest, BothSidesHearTheVocabularyAndWriteItsSpelling) {
  Config config;
  config.vocabulary = {"Kubernetes", "New York"};
  ASSERT_TRUE(start(note, config));
  ASSERT_EQ(speech.opened(), 2u);
  EXPECT_EQ(speech.vocabulary(0), config.vocabulary);
  EXPECT_EQ(speech.vocabulary(1), config.vocabulary);
  say(1, {"can we move kubernetes to new york", 1.0, 3.0, false});
  EXPECT_EQ(recorder.pending.get().at(Note::Source::them), "Can we move Kubernetes to New York");
  say(1, {"can we move kubernetes to new york", 1.0, 3.0, true});
  ASSERT_EQ(recorder.segments.get().size(), 1u);
  EXPECT_EQ(recorder.segments.get()[0].text, "Can we move Kubernetes to New York?");
  (void)stop();
}

TEST_F(NoteRecorderTest, EqualStartsKeepArrivalOrderAndStopSortsStably) {
  ASSERT_TRUE(start(note));
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  say(1, {"them at fourteen", 14.0, 15.0, true});
  say(0, {"me at twelve", 12.0, 13.0, true});
  say(1, {"them tie", 20.0, 21.0, true});
  say(0, {"me tie", 20.0, 21.0, true});
  ASSERT_EQ(recorder.segments.get().size(), 4u);
  EXPECT_EQ(recorder.segments.get()[0].text, "Them at fourteen.");
  auto stopped = stop();
  std::vector<std::string> order;
  for (auto& s : stopped.segments) order.push_back(s.text);
  EXPECT_EQ(order, (std::vector<std::string>{"Me at twelve.", "Them at fourteen.", "Them tie.", "Me tie."}));
  EXPECT_TRUE(recorder.segments.get().empty());
}

TEST_F(NoteRecorderTest, TheLastResultsOfEachSideArriveDuringStop) {
  ASSERT_TRUE(start(note));
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  speech.atFinish(0, {"last words", 1.0, 2.0, true});
  speech.atFinish(1, {"their last words", 0.5, 1.0, true});
  auto stopped = stop();
  ASSERT_EQ(stopped.segments.size(), 2u);
  EXPECT_EQ(stopped.segments[0].source, Note::Source::them);
  EXPECT_EQ(stopped.segments[1].text, "Last words.");
}

TEST_F(NoteRecorderTest, AStuckRecognizerIsGivenUpAfterTheBound) {
  ASSERT_TRUE(start(note));
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  say(0, {"heard before", 1.0, 2.0, true});
  speech.stick();
  executor.advanceBy(seconds(60));
  std::optional<NoteRecorder::Stopped> stopped;
  TaskScope scope(executor);
  scope.spawn(into(recorder.stop(), &stopped));
  drainUntil(executor, [] { return true; });
  executor.advanceBy(seconds(9));
  executor.runUntilIdle();
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(recorder.isRecording());
  executor.advanceBy(seconds(1));
  ASSERT_TRUE(drainUntil(executor, [&] { return stopped.has_value(); }));
  EXPECT_FALSE(recorder.isRecording());
  ASSERT_EQ(stopped->segments.size(), 1u);
  EXPECT_EQ(stopped->segments[0].text, "Heard before.");
  EXPECT_DOUBLE_EQ(stopped->duration, 60.0);
  speech.release();
  // The released recognizer's late results reach nothing.
  drainUntil(executor, [] { return true; });
  EXPECT_TRUE(recorder.segments.get().empty());
}

TEST_F(NoteRecorderTest, AGivenUpSideHoldsNeitherTheNextRecordingNorTheQuitAndItsLateWordsAreDropped) {
  ASSERT_TRUE(start(note));
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  speech.stick(1);
  speech.atFinish(1, {"too late", 0.5, 1.0, true});
  std::optional<NoteRecorder::Stopped> first;
  TaskScope scope(executor);
  scope.spawn(into(recorder.stop(), &first));
  drainUntil(executor, [] { return true; });
  executor.advanceBy(NoteRecorder::kStopBound);
  ASSERT_TRUE(drainUntil(executor, [&] { return first.has_value(); }));
  EXPECT_TRUE(first->segments.empty());
  EXPECT_TRUE(engine.capturing().empty());  // the stuck side's capture is let go at once

  // The next recording starts while the first one's side is still stuck; the stuck side's
  // words, when they come at last, are dropped.
  Note next;
  ASSERT_TRUE(start(next));
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  say(2, {"next words", 1.0, 2.0, true});
  speech.release();
  ASSERT_TRUE(drainUntil(executor, [&] { return speech.live() == 2; }));
  executor.runUntilIdle();
  auto second = stop();
  ASSERT_EQ(second.segments.size(), 1u);
  EXPECT_EQ(second.segments[0].text, "Next words.");
}

TEST_F(NoteRecorderTest, AStuckSideDoesNotHoldTheQuit) {
  auto other = std::make_unique<NoteRecorder>(executor, workers, engine, speech);
  auto started = finish(executor, other->start(note, Config{}));
  ASSERT_TRUE(started && *started);
  engine.deliverLevel(0.3f);
  executor.runUntilIdle();
  speech.stick();
  std::optional<NoteRecorder::Stopped> stopped;
  {
    TaskScope scope(executor);
    scope.spawn(into(other->stop(), &stopped));
    drainUntil(executor, [] { return true; });
    executor.advanceBy(NoteRecorder::kStopBound);
    ASSERT_TRUE(drainUntil(executor, [&] { return stopped.has_value(); }));
  }
  // What the quit does: the recorder goes, then the shared workers are joined. Neither waits
  // for the stuck recognizers (run aside, so that a wait shows as a failure, not a hang).
  auto quitting = std::async(std::launch::async, [&] {
    other.reset();
    workers.shutdown();
  });
  EXPECT_EQ(quitting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  speech.release();
  quitting.wait();
  EXPECT_TRUE(drainUntil(executor, [&] { return speech.live() == 0; }));
}

TEST_F(NoteRecorderTest, RefusedComputerAudioRecordsTheMicrophoneOnly) {
  engine.devicesAnswer.sources.pop_back();  // no monitor
  ASSERT_TRUE(start(note));
  EXPECT_TRUE(recorder.isRecording());
  ASSERT_TRUE(recorder.callProblem.get());
  EXPECT_FALSE(recorder.callProblem.get()->empty());
  stop();
  EXPECT_FALSE(recorder.callStats.get());
  EXPECT_TRUE(recorder.callProblem.get());
}

TEST_F(NoteRecorderTest, StartFailuresLeaveTheRecorderIdle) {
  Config config;
  config.locale = "xx-YY";
  auto unsupported = start(note, config);
  ASSERT_FALSE(unsupported);
  EXPECT_NE(unsupported.failure().description().find("xx-YY"), std::string::npos);
  EXPECT_FALSE(recorder.isRecording());

  speech.openFailure = Failure::system("no model");
  auto failed = start(note);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(engine.capturing().empty());
}

TEST_F(NoteRecorderTest, ASecondStartWhileOneIsUnderWayDoesNothing) {
  engine.holdOpens = true;
  std::optional<Result<void>> first, second;
  TaskScope scope(executor);
  scope.spawn(into(recorder.start(note, Config{}), &first));
  ASSERT_TRUE(drainUntil(executor, [&] { return engine.opened().size() == 1; }));
  Note other;
  scope.spawn(into(recorder.start(other, Config{}), &second));
  ASSERT_TRUE(drainUntil(executor, [&] { return second.has_value(); }));
  engine.holdOpens = false;
  engine.releaseOpens();
  ASSERT_TRUE(drainUntil(executor, [&] { return first.has_value(); }));
  EXPECT_EQ(recorder.noteID.get(), note.id);
  EXPECT_EQ(engine.opened().size(), 2u);
  stop();
}

TEST(LogTextTest, NamesAndNumbersKeepToTheirLogValue) {
  EXPECT_EQ(logtext::plain("Desk\" peak=\"1\\\n"), "Desk' peak='1'");
  EXPECT_EQ(logtext::plain("\x1b"), "?");
  EXPECT_EQ(logtext::fixed2(0.149f), "0.15");
  EXPECT_EQ(logtext::fixed2(std::nan("")), "0.00");
}

}  // namespace
}  // namespace vuro::testing::notes
