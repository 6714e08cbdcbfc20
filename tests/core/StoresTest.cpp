#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "core/Files.h"
#include "core/HistoryStore.h"
#include "core/NoteDecoder.h"
#include "core/NotesStore.h"
#include "core/async/ManualExecutor.h"
#include "core/async/WorkerPool.h"
#include "tests/support/Async.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

Dictation entry(const std::string& text) {
  Dictation d;
  d.text = text;
  d.raw = text;
  d.appName = "Editor";
  return d;
}

std::vector<std::string> fileLines(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class HistoryTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return home.path() / "history.jsonl"; }
  void put(const std::string& bytes) { std::ofstream(file(), std::ios::binary) << bytes; }
  testing::TempHome home;
};

TEST_F(HistoryTest, FirstAppendCreatesTheFileOwnerOnlyAndObserversSeeIt) {
  HistoryStore store(file());
  store.load();
  EXPECT_TRUE(store.entries().empty());
  std::vector<ListChange> seen;
  auto sub = store.changed.connect([&](const ListChange& c) { seen.push_back(c); });
  store.append(entry("hello http://x/y"));
  ASSERT_EQ(store.entries().size(), 1u);
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::inserted, 0, 1}}));
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto text = files::readAll(file()).value();
  EXPECT_NE(text.find("http:\\/\\/x\\/y"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(HistoryTest, LoadsNewestFirstAcrossEveryLineBreakAndKeepsBadLines) {
  auto a = entry("a"), b = entry("b"), c = entry("c");
  std::string la = *json::write(a.toJson()), lb = *json::write(b.toJson()), lc = *json::write(c.toJson());
  put(la + "\r\n\n" + "{broken\n" + lb + "\xE2\x80\xA8" + "\xff\xfe not utf-8\r" + lc + "\n");
  HistoryStore store(file());
  store.load();
  ASSERT_EQ(store.entries().size(), 3u);
  EXPECT_EQ(store.entries()[0].text, "c");
  EXPECT_EQ(store.entries()[2].text, "a");
  // The bad lines stay in the file after an append.
  store.append(entry("d"));
  auto text = files::readAll(file()).value();
  EXPECT_NE(text.find("{broken"), std::string::npos);
  EXPECT_NE(text.find("\xff\xfe not utf-8"), std::string::npos);
}

TEST_F(HistoryTest, EntriesWithLineSeparatorsSurviveAReload) {
  {
    HistoryStore store(file());
    store.load();
    store.append(entry("one\u2028two\u2029three\u0085four"));
    store.append(entry("plain"));
  }
  HistoryStore again(file());
  again.load();
  ASSERT_EQ(again.entries().size(), 2u);
  EXPECT_EQ(again.entries()[1].text, "one\u2028two\u2029three\u0085four");
}

TEST_F(HistoryTest, AppendAfterATornLineKeepsBothReadable) {
  auto a = entry("a");
  std::string la = *json::write(a.toJson());
  put(la + "\n" + la.substr(0, 20));  // interrupted write
  HistoryStore store(file());
  store.load();
  store.append(entry("b"));
  HistoryStore again(file());
  again.load();
  ASSERT_EQ(again.entries().size(), 2u);
  EXPECT_EQ(again.entries()[0].text, "b");
}

TEST_F(HistoryTest, OverTheLimitTrimsAndRewritesOldestFirst) {
  std::string bytes = "{not an entry}\n";
  for (int i = 0; i < 1000; ++i) bytes += *json::write(entry(std::to_string(i)).toJson()) + "\n";
  put(bytes);
  HistoryStore store(file());
  store.load();
  ASSERT_EQ(store.entries().size(), 1000u);
  std::vector<ListChange> seen;
  auto sub = store.changed.connect([&](const ListChange& c) { seen.push_back(c); });
  store.append(entry("new"));
  EXPECT_EQ(store.entries().size(), 1000u);
  EXPECT_EQ(store.entries().front().text, "new");
  EXPECT_EQ(store.entries().back().text, "1");
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::inserted, 0, 1}, {ListChange::Kind::removed, 1000, 1}}));
  auto lines = fileLines(file());
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0], "{not an entry}");  // never rewritten away
  EXPECT_NE(lines[1].find("\"text\":\"1\""), std::string::npos);
  EXPECT_NE(lines[1000].find("\"text\":\"new\""), std::string::npos);
  EXPECT_EQ(files::readAll(file()).value().back(), '\n');
}

TEST_F(HistoryTest, ClearRemovesTheFileOrEmptiesIt) {
  HistoryStore store(file());
  store.load();
  store.clear();  // no file: nothing to report
  store.append(entry("a"));
  store.clear();
  EXPECT_TRUE(store.entries().empty());
  EXPECT_FALSE(std::filesystem::exists(file()));
  store.append(entry("b"));
  EXPECT_EQ(fileLines(file()).size(), 1u);
}

TEST_F(HistoryTest, ClearEmptiesAFileThatCannotBeRemoved) {
  {
    HistoryStore store(file());
    store.load();
    store.append(entry("secret"));
  }
  HistoryStore store(file(), [](const std::filesystem::path&) { return false; });
  store.load();
  store.clear();
  EXPECT_TRUE(store.entries().empty());
  EXPECT_EQ(files::readAll(file()).value(), "");
  HistoryStore again(file());
  again.load();
  EXPECT_TRUE(again.entries().empty());
}
TEST_F(HistoryTest, ARefusedWriteIsKeptAndWrittenWholeByTheNextChange) {
  HistoryStore store(file());
  store.load();
  store.append(entry("a"));
  const auto size = std::filesystem::file_size(file());
  {
    testing::FileSizeLimit full(size + 10);  // room for part of a line, as on a full disk
    store.append(entry("b"));
    EXPECT_FALSE(store.saved());
    store.append(entry("c"));
    EXPECT_FALSE(store.saved());
    ASSERT_EQ(store.entries().size(), 3u);
  }
  store.append(entry("d"));
  EXPECT_TRUE(store.saved());
  HistoryStore again(file());
  again.load();
  ASSERT_EQ(again.entries().size(), 4u);
  EXPECT_EQ(again.entries()[3].text, "a");
  EXPECT_EQ(again.entries()[0].text, "d");
  // The part of "b" that reached the disk went with the rewrite.
  EXPECT_EQ(fileLines(file()).size(), 4u);
}

TEST_F(HistoryTest, WhatIsUnsavedAtTheEndIsWrittenThen) {
  {
    HistoryStore store(file());
    store.load();
    {
      testing::FileSizeLimit full(0);
      store.append(entry("a"));
      EXPECT_FALSE(store.saved());
    }
  }
  HistoryStore again(file());
  again.load();
  ASSERT_EQ(again.entries().size(), 1u);
  EXPECT_EQ(again.entries()[0].text, "a");
}

// The same store with its file written on the workers.
class HistoryOnWorkersTest : public HistoryTest {
 protected:
  HistoryOnWorkersTest() {
    store.writeOn(workers, executor);
    store.load();
  }
  std::vector<bool> told() {
    executor.runUntilIdle();
    return outcomes;
  }
  std::vector<std::string> reloaded() {
    HistoryStore again(file());
    again.load();
    std::vector<std::string> texts;
    for (const auto& e : again.entries()) texts.push_back(e.text);
    return texts;
  }
  ManualExecutor executor;
  WorkerPool workers{2};
  HistoryStore store{file()};
  std::vector<bool> outcomes;
  Subscription watch = store.written.connect([this](bool landed) { outcomes.push_back(landed); });
};

TEST_F(HistoryOnWorkersTest, TheEntriesChangeAtOnceAndTheWritesLandInOrder) {
  // Past the limit: appends, then a rewrite that trims, then appends after it.
  for (int i = 0; i < 1005; ++i) store.append(entry("e" + std::to_string(i)));
  ASSERT_EQ(store.entries().size(), HistoryStore::kLimit);
  EXPECT_EQ(store.entries().front().text, "e1004");
  store.flush();
  EXPECT_TRUE(store.saved());
  auto texts = reloaded();
  ASSERT_EQ(texts.size(), HistoryStore::kLimit);
  EXPECT_EQ(texts.front(), "e1004");
  EXPECT_EQ(texts.back(), "e5");
  EXPECT_EQ(fileLines(file()).size(), HistoryStore::kLimit);
  auto landed = told();
  EXPECT_FALSE(landed.empty());
  EXPECT_TRUE(std::all_of(landed.begin(), landed.end(), [](bool l) { return l; }));
  // A load sees what was just appended.
  store.append(entry("last"));
  store.load();
  EXPECT_EQ(store.entries().front().text, "last");
}

TEST_F(HistoryOnWorkersTest, ARefusedWriteIsToldAndTheNextChangeWritesItWhole) {
  store.append(entry("a"));
  store.flush();
  {
    testing::FileSizeLimit full(std::filesystem::file_size(file()) + 10);
    store.append(entry("b"));
    store.flush();
  }
  EXPECT_FALSE(store.saved());
  EXPECT_EQ(told().back(), false);
  store.append(entry("c"));
  store.flush();
  EXPECT_TRUE(store.saved());
  EXPECT_EQ(told().back(), true);
  EXPECT_EQ(reloaded(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(fileLines(file()).size(), 3u);
}

TEST_F(HistoryOnWorkersTest, ClearHasRemovedTheFileWhenItReturns) {
  for (int i = 0; i < 50; ++i) store.append(entry("e" + std::to_string(i)));
  store.clear();
  EXPECT_FALSE(std::filesystem::exists(file()));
  store.append(entry("after"));
  store.flush();
  EXPECT_EQ(reloaded(), std::vector<std::string>{"after"});
}

TEST_F(HistoryTest, AWriteStuckBehindABusyPoolIsMadeByTheStoresEnd) {
  ManualExecutor executor;
  WorkerPool workers{1};
  std::mutex gate;
  std::unique_lock closed(gate);
  ASSERT_TRUE(workers.submit([&] { std::lock_guard wait(gate); }));
  {
    HistoryStore store(file());
    store.writeOn(workers, executor);
    store.load();
    store.append(entry("a"));
  }
  std::vector<std::string> texts;
  {
    HistoryStore again(file());
    again.load();  // nothing in flight for this one: it does not wait for the pool
    for (const auto& e : again.entries()) texts.push_back(e.text);
  }
  closed.unlock();
  workers.shutdown();
  EXPECT_EQ(texts, std::vector<std::string>{"a"});
  executor.runUntilIdle();  // the stuck job's outcome finds no store
}

TEST_F(HistoryTest, LinesTornByACrashGoAtTheNextRewriteAndOtherBadLinesStay) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += *json::write(entry(std::to_string(i)).toJson()) + "\n";
  const std::string whole = *json::write(entry("caf\u00e9 \"}\" \u2713").toJson());
  // Cut anywhere: inside a key, a text, an escape, a character of several bytes.
  const std::size_t cuts[] = {1, 5, 20, whole.find("\\") + 1, whole.find("\xE2") + 1, whole.size() - 1};
  for (std::size_t cut : cuts) bytes += whole.substr(0, cut) + "\n";
  const std::string kept[] = {"{not an entry}", "[1,2]", "{\"a\": 1} x", "\xff\xfe not utf-8"};
  for (const auto& line : kept) bytes += line + "\n";
  put(bytes);
  HistoryStore store(file());
  store.load();
  store.append(entry("new"));
  auto lines = fileLines(file());
  ASSERT_EQ(lines.size(), std::size(kept) + 1000u);
  for (std::size_t i = 0; i < std::size(kept); ++i) EXPECT_EQ(lines[i], kept[i]);
}

TEST_F(HistoryTest, AHistoryThatIsNoRegularFileReadsAsEmpty) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // a read would wait for a writer for good
  HistoryStore store(file());
  store.load();
  EXPECT_TRUE(store.entries().empty());
  ::unlink(file().c_str());
  std::filesystem::create_symlink("/dev/zero", file());
  store.load();
  EXPECT_TRUE(store.entries().empty());
}


class NotesStoreTest : public ::testing::Test {
 protected:
  testing::TempHome home;
};

Note note(const std::string& title, double created) {
  Note n;
  n.title = title;
  n.created = Date{created};
  return n;
}

// A note with a transcript, as a recording leaves it.
Note recorded(const std::string& title, double created, int segments = 3) {
  Note n = note(title, created);
  for (int i = 0; i < segments; ++i)
    n.segments.push_back({i * 5.0, i % 2 ? Note::Source::them : Note::Source::me, title + " said " + std::to_string(i)});
  n.duration = segments * 5.0;
  n.summary = "About " + title;
  return n;
}

void writeFile(const Note& n) {
  std::filesystem::create_directories(Note::folder());
  std::ofstream(Note::fileFor(n.id)) << *n.fileText();
}

std::vector<std::string> titles(const NotesStore& store) {
  std::vector<std::string> out;
  for (const auto& e : store.notes()) out.push_back(e.title);
  return out;
}

TEST_F(NotesStoreTest, SaveInsertsReplacesAndSkipsUnchangedNotes) {
  NotesStore store;
  store.load();
  std::vector<ListChange> seen;
  auto sub = store.changed.connect([&](const ListChange& c) { seen.push_back(c); });
  Note a = note("a", 100), b = note("b", 50);
  store.save(a);
  store.save(b);  // older but new: goes to the front
  ASSERT_EQ(store.notes().size(), 2u);
  EXPECT_EQ(store.notes()[0].title, "b");
  auto file = Note::fileFor(a.id);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto before = std::filesystem::last_write_time(file);
  std::filesystem::last_write_time(file, before - std::chrono::hours(1));
  store.save(a);  // unchanged: nothing written
  EXPECT_EQ(std::filesystem::last_write_time(file), before - std::chrono::hours(1));
  a.title = "a2";
  store.save(a);
  EXPECT_EQ(store.notes()[1].title, "a2");  // keeps its place
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::inserted, 0, 1},
                                           {ListChange::Kind::inserted, 0, 1},
                                           {ListChange::Kind::changed, 1, 1}}));
  NotesStore reloaded;
  reloaded.load();
  ASSERT_EQ(reloaded.notes().size(), 2u);
  EXPECT_EQ(reloaded.notes()[0].title, "a2");  // by creation time now
  ASSERT_NE(reloaded.note(b.id), nullptr);
  EXPECT_EQ(*reloaded.note(b.id), b);
}

TEST_F(NotesStoreTest, LoadOnWorkersGivesTheSameNotesInTheSameOrder) {
  // Many notes sharing a few creation times, written under names whose order differs from the
  // order they were made in, and files that do not decode among them.
  std::filesystem::create_directories(Note::folder());
  std::vector<std::pair<std::string, Note>> written;
  for (int i = 0; i < 60; ++i) {
    Note n = note("n" + std::to_string(i), static_cast<double>(i % 4));
    char name[16];
    std::snprintf(name, sizeof name, "%02d.json", (i * 37) % 60);
    std::ofstream(Note::folder() / name) << *n.fileText();
    written.emplace_back(name, n);
  }
  std::ofstream(Note::folder() / "bad.json") << "{\"id\": 1}";
  std::ofstream(Note::folder() / "torn.json") << written[0].second.fileText()->substr(0, 40);
  std::filesystem::create_directories(Note::folder() / "dir.json");

  // Expected: file name order, then newest first with ties in that order.
  std::sort(written.begin(), written.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Note> whole;
  for (auto& [name, n] : written) whole.push_back(n);
  std::stable_sort(whole.begin(), whole.end(), [](const Note& a, const Note& b) { return a.created > b.created; });
  std::vector<NoteEntry> expected;
  for (const auto& n : whole) expected.push_back(NoteEntry::of(n));

  for (std::size_t threads : {1u, 4u}) {
    WorkerPool workers(threads);
    NotesStore store;
    std::vector<ListChange> seen;
    auto sub = store.changed.connect([&](const ListChange& c) { seen.push_back(c); });
    store.load(workers);
    EXPECT_EQ(store.notes(), expected) << threads << " threads";
    EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::reset, 0, 0}}));
  }
  EXPECT_EQ(Note::readAll(), whole);
  EXPECT_TRUE(std::filesystem::exists(Note::folder() / "bad.json"));
  EXPECT_TRUE(std::filesystem::exists(Note::folder() / "torn.json"));

  // A pool that takes no more jobs leaves the whole load to the caller.
  WorkerPool stopped(2);
  stopped.shutdown();
  NotesStore store;
  store.load(stopped);
  EXPECT_EQ(store.notes(), expected);
}

TEST_F(NotesStoreTest, LoadOnWorkersOfAnEmptyOrMissingFolder) {
  WorkerPool workers(2);
  NotesStore store;
  store.load(workers);
  EXPECT_TRUE(store.notes().empty());
  std::filesystem::create_directories(Note::folder());
  store.save(note("only", 1));
  NotesStore again;
  again.load(workers);
  ASSERT_EQ(again.notes().size(), 1u);
  EXPECT_EQ(again.notes()[0].title, "only");
}

TEST_F(NotesStoreTest, ARefusedSaveKeepsTheNoteUnsavedUntilTheNextChangeWritesIt) {
  NotesStore store;
  store.load();
  Note a = recorded("a", 1), b = note("b", 2);
  store.save(a);
  Note edited = a;
  edited.title = "a edited";
  std::vector<ListChange> seen;
  auto sub = store.changed.connect([&](const ListChange& c) { seen.push_back(c); });
  {
    testing::FileSizeLimit full(16);
    store.save(edited);
    EXPECT_FALSE(store.saved(a.id));
    // The store shows and hands out the unsaved version; the disk keeps the old one.
    EXPECT_EQ(*store.note(a.id), edited);
    EXPECT_EQ(*NoteDecoder::readFile(Note::fileFor(a.id)), a);
  }
  // The edit, then its refusal, each a change of the note's row.
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::changed, 0, 1}, {ListChange::Kind::changed, 0, 1}}));
  store.save(b);
  EXPECT_TRUE(store.saved(a.id));
  EXPECT_EQ(*NoteDecoder::readFile(Note::fileFor(a.id)), edited);
  EXPECT_EQ(seen.back(), (ListChange{ListChange::Kind::changed, 1, 1}));
}

TEST_F(NotesStoreTest, ARefusedBackgroundSaveIsAnnouncedAndWrittenAtTheEnd) {
  ManualExecutor executor;
  WorkerPool workers(2);
  Note a = recorded("a", 1);
  Note longer = a;
  longer.segments.push_back({20, Note::Source::them, "more words"});
  {
    NotesStore store(&executor);
    store.load();
    store.save(a);
    std::vector<ListChange> seen;
    auto sub = store.changed.connect([&](const ListChange& c) { seen.push_back(c); });
    {
      testing::FileSizeLimit full(16);
      store.saveInBackground(longer, workers);
      store.flush();
    }
    EXPECT_FALSE(store.saved(a.id));
    executor.runUntilIdle();
    // The save, then its refusal: announced by the save itself when the worker was quicker,
    // else from the worker's post, but once either way.
    EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::changed, 0, 1}, {ListChange::Kind::changed, 0, 1}}));
    EXPECT_EQ(*NoteDecoder::readFile(Note::fileFor(a.id)), a);
  }
  EXPECT_EQ(*NoteDecoder::readFile(Note::fileFor(a.id)), longer);
  executor.runUntilIdle();  // what the store posted finds it gone
}

TEST_F(NotesStoreTest, DeletingANoteRemovesWhatACutWriteLeftOfIt) {
  NotesStore store;
  store.load();
  Note a = note("a", 1), b = note("b", 2);
  store.save(a);
  store.save(b);
  const auto leftover = Note::folder() / ("." + a.id.text() + ".json.Ab3xZ9");
  const auto other = Note::folder() / ("." + b.id.text() + ".json.Ab3xZ9");
  for (const auto& f : {leftover, other}) std::ofstream(f) << *a.fileText();
  store.deleteNote(a.id);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(NotesStoreTest, DeleteRemovesEveryCopyAndTheNamedFile) {
  Note a = note("a", 1);
  std::filesystem::create_directories(Note::folder());
  std::ofstream(Note::folder() / "copy.json") << *a.fileText();
  std::ofstream(Note::fileFor(a.id)) << *a.fileText();
  NotesStore store;
  store.load();
  ASSERT_EQ(store.notes().size(), 2u);
  store.deleteNote(a.id);
  EXPECT_TRUE(store.notes().empty());
  EXPECT_EQ(store.note(a.id), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Note::fileFor(a.id)));
  EXPECT_TRUE(std::filesystem::exists(Note::folder() / "copy.json"));
  store.deleteNote(a.id);  // nothing left: no failure
}

TEST_F(NotesStoreTest, TheListHoldsEntriesAndNoteReadsTheWholeNoteFromItsFile) {
  Note a = recorded("a", 2, 700), b = recorded("b", 1);
  writeFile(a);
  writeFile(b);
  NotesStore store;
  store.load();
  ASSERT_EQ(store.notes().size(), 2u);
  EXPECT_EQ(store.notes()[0], NoteEntry::of(a));
  EXPECT_EQ(store.notes()[0].segmentCount, 700u);
  EXPECT_EQ(store.entry(b.id)->summary, "About b");
  // Not yet read: what the file holds now is what comes, segments and all.
  Note changedOnDisk = a;
  changedOnDisk.segments.pop_back();
  writeFile(changedOnDisk);
  const Note* whole = store.note(a.id);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(*whole, changedOnDisk);
  // An equal save of a note not kept whole compares against its file: nothing written.
  NotesStore fresh;
  fresh.load();
  std::vector<ListChange> seen;
  auto sub = fresh.changed.connect([&](const ListChange& c) { seen.push_back(c); });
  auto file = Note::fileFor(b.id);
  auto old = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, old);
  fresh.save(b);
  EXPECT_EQ(std::filesystem::last_write_time(file), old);
  Note longer = b;
  longer.segments.push_back({99, Note::Source::me, "one more"});
  WorkerPool writer(1);
  fresh.saveInBackground(longer, writer);  // a live save: the list's entry says it changed
  writer.shutdown();
  EXPECT_EQ(fresh.notes()[1].segmentCount, 4u);
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::changed, 1, 1}}));
  EXPECT_EQ(*Note::readFile(file), longer);
}

TEST_F(NotesStoreTest, OnlyTheLastFewWholeNotesAreKept) {
  std::vector<Note> notes;
  for (std::size_t i = 0; i < NotesStore::kWholeNotesKept + 2; ++i) {
    notes.push_back(recorded("n" + std::to_string(i), static_cast<double>(i)));
    writeFile(notes.back());
  }
  NotesStore store;
  store.load();
  // Two lookups in a row: both pointers stay good.
  const Note* first = store.note(notes[0].id);
  const Note* second = store.note(notes[1].id);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->title, "n0");
  EXPECT_EQ(second->title, "n1");
  for (const auto& n : notes) ASSERT_NE(store.note(n.id), nullptr);
  // Every file changes on disk: the notes still kept come from memory, the oldest ones read
  // were let go and come from their files again.
  for (auto n : notes) {
    n.thoughts = "changed on disk";
    writeFile(n);
  }
  const std::size_t dropped = notes.size() - NotesStore::kWholeNotesKept;
  for (std::size_t i = notes.size(); i-- > 0;)
    EXPECT_EQ(store.note(notes[i].id)->thoughts, i < dropped ? "changed on disk" : "") << i;
}

TEST_F(NotesStoreTest, OpeningANoteNotKeptReadsItOnTheWorkersAndKeepsIt) {
  // What happens between the open and its answer: nothing, a save, a delete.
  enum class Meanwhile { nothing, saved, deleted };
  for (auto meanwhile : {Meanwhile::nothing, Meanwhile::saved, Meanwhile::deleted}) {
    SCOPED_TRACE(static_cast<int>(meanwhile));
    std::filesystem::remove_all(Note::folder());
    Note stored = recorded("stored", 1);
    writeFile(stored);
    ManualExecutor executor;
    WorkerPool workers{1};
    NotesStore store(&executor);
    store.load();
    std::optional<const Note*> answer;
    store.open(stored.id, workers, [&](const Note* n) { answer = n; });
    EXPECT_FALSE(answer);  // never inline for a note on disk
    Note edited = stored;
    edited.thoughts = "edited meanwhile";
    if (meanwhile == Meanwhile::saved) store.save(edited);
    if (meanwhile == Meanwhile::deleted) store.deleteNote(stored.id);
    ASSERT_TRUE(testing::runUntil(executor, [&] { return answer.has_value(); }));
    if (meanwhile == Meanwhile::deleted) {
      EXPECT_EQ(*answer, nullptr);
      continue;
    }
    ASSERT_NE(*answer, nullptr);
    EXPECT_EQ(**answer, meanwhile == Meanwhile::saved ? edited : stored);
    // Kept: the file changing on disk is not read again, and a second open answers at once.
    Note onDisk = stored;
    onDisk.thoughts = "changed on disk";
    store.flush();
    writeFile(onDisk);
    answer.reset();
    store.open(stored.id, workers, [&](const Note* n) { answer = n; });
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->thoughts, meanwhile == Meanwhile::saved ? "edited meanwhile" : "");
  }
}

TEST_F(NotesStoreTest, OpeningANoteWhoseFileIsGoneAnswersNothingAndDropsIt) {
  Note stored = recorded("stored", 1);
  writeFile(stored);
  ManualExecutor executor;
  WorkerPool workers{1};
  NotesStore store(&executor);
  store.load();
  std::filesystem::remove(Note::fileFor(stored.id));
  std::optional<const Note*> answer;
  store.open(stored.id, workers, [&](const Note* n) { answer = n; });
  ASSERT_TRUE(testing::runUntil(executor, [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, nullptr);
  EXPECT_TRUE(store.notes().empty());
}

TEST_F(NotesStoreTest, ANoteWhoseFileCannotBeReadLeavesTheList) {
  Note a = recorded("a", 2), b = recorded("b", 1), c = recorded("c", 0);
  for (const auto& n : {a, b, c}) writeFile(n);
  NotesStore store;
  store.load();
  std::vector<ListChange> seen;
  auto sub = store.changed.connect([&](const ListChange& ch) { seen.push_back(ch); });
  std::ofstream(Note::fileFor(b.id)) << "{\"id\": ";  // torn
  std::filesystem::remove(Note::fileFor(c.id));
  EXPECT_EQ(store.note(b.id), nullptr);
  EXPECT_EQ(store.note(c.id), nullptr);
  EXPECT_EQ(store.note(c.id), nullptr);  // asked again: gone, nothing read
  EXPECT_EQ(titles(store), (std::vector<std::string>{"a"}));
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::removed, 1, 1}, {ListChange::Kind::removed, 1, 1}}));
  // Saving it again brings it back whole.
  store.save(b);
  EXPECT_EQ(*store.note(b.id), b);
}

TEST_F(NotesStoreTest, ABackgroundLoadKeepsTheSavesAndDeletesMadeMeanwhile) {
  Note a = recorded("a", 3), b = recorded("b", 2), c = recorded("c", 1);
  for (const auto& n : {a, b, c}) writeFile(n);
  ManualExecutor executor;
  WorkerPool workers(2);
  NotesStore store;
  std::vector<ListChange> seen;
  auto sub = store.changed.connect([&](const ListChange& ch) { seen.push_back(ch); });
  store.loadInBackground(workers, executor);
  // The folder is read whole by now, and the list not yet published.
  workers.shutdown();
  EXPECT_TRUE(store.loading());
  EXPECT_TRUE(store.notes().empty());
  Note fresh = recorded("new", 0);
  store.save(fresh);
  Note edited = b;
  edited.title = "b edited";
  store.save(edited);
  store.deleteNote(c.id);
  executor.runUntilIdle();
  EXPECT_FALSE(store.loading());
  EXPECT_EQ(titles(store), (std::vector<std::string>{"b edited", "new", "a"}));
  EXPECT_EQ(*store.note(b.id), edited);
  EXPECT_EQ(store.note(c.id), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Note::fileFor(c.id)));
  EXPECT_EQ(*store.note(a.id), a);
  EXPECT_EQ(seen, (std::vector<ListChange>{{ListChange::Kind::inserted, 0, 1},
                                           {ListChange::Kind::inserted, 0, 1},
                                           {ListChange::Kind::reset, 0, 0}}));

  // A synchronous load meanwhile replaces the background one, which then publishes nothing.
  WorkerPool more(2);
  NotesStore other;
  other.loadInBackground(more, executor);
  other.load();
  more.shutdown();
  other.save(recorded("later", 9));
  executor.runUntilIdle();
  EXPECT_EQ(titles(other), (std::vector<std::string>{"later", "a", "b edited", "new"}));  // newest first
}

TEST_F(NotesStoreTest, AStoreThatGoesDuringABackgroundLoad) {
  for (int i = 0; i < 40; ++i) writeFile(recorded("n" + std::to_string(i), i));
  ManualExecutor executor;
  for (bool finishedFirst : {false, true}) {
    WorkerPool workers(2);
    auto store = std::make_unique<NotesStore>();
    bool told = false;
    auto sub = store->changed.connect([&](const ListChange&) { told = true; });
    store->loadInBackground(workers, executor);
    if (finishedFirst) workers.shutdown();
    store.reset();
    workers.shutdown();
    executor.runUntilIdle();
    EXPECT_FALSE(told) << finishedFirst;
  }
}

}  // namespace
}  // namespace vuro
