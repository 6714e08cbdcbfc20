#include "notes/NoteAI.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>

#include "core/Unicode.h"
#include "core/async/WorkerPool.h"
#include "tests/notes/NotesTestSupport.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestServices.h"

namespace vuro::testing::notes {
namespace {

using Reply = StandInService::Reply;

Note noteWith(std::string title, std::vector<Note::Segment> segments, std::string thoughts = "") {
  Note note;
  note.title = std::move(title);
  note.segments = std::move(segments);
  note.thoughts = std::move(thoughts);
  // 2026-01-05 12:00 UTC: the same day in every zone from -11 to +11 hours.
  note.created = Date::fromSystem(std::chrono::system_clock::from_time_t(1767614400));
  return note;
}

class NoteAITest : public ::testing::Test {
 protected:
  NoteAITest() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en", "US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));
    service.useAsServer();
    settings->set(Config::load().value());
    service.script("notes/summary", Reply::json(200, R"({"title":"Plan","summary":"We agreed."})"));
    service.script("notes/ask", Reply::json(200, R"({"answer":"Yes."})"));
    service.script("notes/ask-all", Reply::json(200, R"({"answer":"Twice."})"));
    config.vocabulary = {"Vuro", "Kubernetes"};
  }

  Json lastBody(const char* path) { return *service.requests(path).back().json(); }

  ManualExecutor executor;
  WorkerPool pool{2};
  TempHome home;
  StandInService service;
  Config config;
  std::shared_ptr<SettingsSnapshot> settings = std::make_shared<SettingsSnapshot>();
  ServiceClients clients{testDevice(), nullptr, settings};
  Note note = noteWith("Standup", {{3, Note::Source::me, "hello"}, {65, Note::Source::them, "hi there"}}, "ask Bob");
};

TEST_F(NoteAITest, SummaryCarriesTheNoteAndTheVocabulary) {
  auto summary = finish(executor, NoteAI::summarize(pool, clients, note, config));
  ASSERT_TRUE(summary && summary->ok());
  EXPECT_EQ((*summary)->title, "Plan");
  EXPECT_EQ((*summary)->summary, "We agreed.");
  EXPECT_EQ(lastBody("notes/summary"),
            (Json{{"note", {{"my_notes", "ask Bob"}, {"transcript", "[0:03] Me: hello\n[1:05] Them: hi there"}}},
                  {"vocabulary", {"Vuro", "Kubernetes"}}}));
  // Without segments the transcript is still there, empty.
  auto empty = noteWith("", {});
  ASSERT_TRUE(finish(executor, NoteAI::summarize(pool, clients, empty, config)));
  EXPECT_EQ(lastBody("notes/summary")["note"], (Json{{"my_notes", ""}, {"transcript", ""}}));
}

TEST_F(NoteAITest, QuestionsAndTheMissedButton) {
  struct Row {
    std::string question;
    double at;
    bool missed;
    std::int64_t elapsed;
  };
  const Row rows[] = {
      {"What did I miss?", 59.9, true, 59},
      {"what did I miss?", 0.4, false, 0},
      {"What did I miss? ", 3600, false, 3600},
      {"Who spoke?", -0.7, false, 0},
  };
  for (const auto& row : rows) {
    auto answer = finish(executor, NoteAI::ask(pool, clients, row.question, note, row.at, config));
    ASSERT_TRUE(answer && answer->ok()) << row.question;
    EXPECT_EQ(**answer, "Yes.");
    Json body = lastBody("notes/ask");
    EXPECT_EQ(body["missed"], row.missed) << row.question;
    EXPECT_EQ(body["elapsed_seconds"], row.elapsed) << row.question;
    EXPECT_EQ(body.contains("question"), !row.missed) << row.question;
    if (!row.missed) {
      EXPECT_EQ(body["question"], row.question);
    }
    EXPECT_EQ(body["note"], NoteAI::material(note));
  }
}

TEST_F(NoteAITest, ElapsedSecondsAtTheEdges) {
  EXPECT_EQ(NoteAI::elapsedSeconds(std::nan("")), 0);
  EXPECT_EQ(NoteAI::elapsedSeconds(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(NoteAI::elapsedSeconds(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(NoteAI::elapsedSeconds(-59.9), -59);
}

TEST_F(NoteAITest, DateInTheUsersLocale) { EXPECT_EQ(NoteAI::dateText(note.created), "Jan 5, 2026"); }

TEST_F(NoteAITest, AcrossNotesKeepsEveryNoteAndTheTranscriptsThatFit) {
  // Fields of each note count first; "Jan 5, 2026" is 11 characters.
  auto fields = [](const Note& n) {
    return unicode::graphemeCount(n.displayTitle()) + 11 + unicode::graphemeCount(n.summary) +
           unicode::graphemeCount(n.thoughts);
  };
  Note untitled = noteWith("  ", {});
  Note big = noteWith("Big", {{0, Note::Source::me, std::string(1000, 'x')}});
  Note small = noteWith("Small", {{0, Note::Source::me, "ok"}});
  // The big transcript gets exactly what remains after all fields: too much by the strict rule.
  std::size_t used = fields(untitled) + fields(big);
  std::size_t bigTranscript = unicode::graphemeCount(big.transcriptText());
  Note filler = noteWith("Filler", {});
  filler.summary = std::string(NoteAI::kBudget - used - bigTranscript - 11 - 6, 's');
  ASSERT_EQ(fields(filler) + used + bigTranscript, NoteAI::kBudget);
  auto list = NoteAI::acrossNotes({filler, untitled, big, small});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1]["title"], "New note");
  EXPECT_FALSE(list[1].contains("transcript"));  // no segments
  EXPECT_FALSE(list[2].contains("transcript"));  // equals what remains
  EXPECT_EQ(list[3]["transcript"], small.transcriptText());  // the rest is still enough for it
  EXPECT_EQ(list[0]["date"], "Jan 5, 2026");
  EXPECT_EQ(list[0]["summary"], filler.summary);
  // One character more budget for the big one: it fits, and the small one no longer does.
  filler.summary.pop_back();
  list = NoteAI::acrossNotes({filler, untitled, big, small});
  EXPECT_TRUE(list[2].contains("transcript"));
  EXPECT_FALSE(list[3].contains("transcript"));
  // A short older transcript still follows a long newer one left out.
  list = NoteAI::acrossNotes({noteWith("Huge", {{0, Note::Source::me, std::string(NoteAI::kBudget, 'h')}}), small});
  EXPECT_FALSE(list[0].contains("transcript"));
  EXPECT_EQ(list[1]["transcript"], small.transcriptText());
}

TEST_F(NoteAITest, AcrossNotesFromTheStoreIsTheListOfTheWholeNotes) {
  // Long transcripts, so that the budget leaves some out; one note recorded but not written yet.
  std::vector<Note> notes;
  for (int i = 0; i < 12; ++i) {
    std::vector<Note::Segment> segments;
    for (int s = 0; s < 2000 * (i % 4); ++s)
      segments.push_back({s * 7.0, s % 3 ? Note::Source::them : Note::Source::me, "segment " + std::to_string(s) + " é"});
    notes.push_back(noteWith(i % 5 ? "Meeting " + std::to_string(i) : "", std::move(segments), "typed " + std::to_string(i)));
    notes.back().summary = std::string(static_cast<std::size_t>(i) * 900, 's');
    notes.back().created = Date::fromSystem(std::chrono::system_clock::from_time_t(1767614400 - i * 86400));
  }
  WorkerPool writes(1);
  {
    NotesStore store;
    store.load();
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) store.save(*it);  // the newest in front
  }
  NotesStore store;
  store.load();
  Note live = notes[2];
  live.segments.push_back({9999, Note::Source::me, std::string(5000, 'l')});
  notes[2] = live;
  store.saveInBackground(live, writes);
  std::vector<Note> inMemory;
  for (const auto& entry : store.notes()) inMemory.push_back(*store.note(entry.id));
  ASSERT_EQ(inMemory, notes);
  auto expected = NoteAI::acrossNotes(inMemory);
  std::size_t withTranscript = 0;
  for (const auto& object : expected) withTranscript += object.contains("transcript") ? 1 : 0;
  ASSERT_GT(withTranscript, 2u);
  ASSERT_LT(withTranscript, 9u);  // some with segments were left out
  NotesStore fresh;  // nothing kept whole: every transcript comes from a file
  writes.shutdown();
  fresh.load();
  EXPECT_EQ(NoteAI::acrossNotes(store.shelf()), expected);
  EXPECT_EQ(NoteAI::acrossNotes(fresh.shelf()), expected);
}

TEST_F(NoteAITest, AskAcrossNotesSendsTheList) {
  NotesStore store;
  store.load();
  store.save(noteWith("Other", {}));
  store.save(note);
  auto answer = finish(executor, NoteAI::askAcrossNotes(pool, clients, "How often?", store.shelf(), config));
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(**answer, "Twice.");
  Json body = lastBody("notes/ask-all");
  EXPECT_EQ(body["question"], "How often?");
  EXPECT_EQ(body["vocabulary"], (Json{"Vuro", "Kubernetes"}));
  ASSERT_EQ(body["notes"].size(), 2u);
  EXPECT_EQ(body["notes"][0]["transcript"], note.transcriptText());
  EXPECT_EQ(body["notes"][1]["title"], "Other");
}

TEST_F(NoteAITest, TheServicesFailureComesBackUnchanged) {
  service.script("notes/summary", Reply::error(500, "server_error", "The service broke."));
  auto summary = finish(executor, NoteAI::summarize(pool, clients, note, config));
  ASSERT_TRUE(summary);
  ASSERT_FALSE(summary->ok());
  ASSERT_TRUE(summary->failure().server());
  EXPECT_EQ(service.requests("notes/summary").size(), 1u);
}

}  // namespace
}  // namespace vuro::testing::notes
