#include "core/Note.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/Dictation.h"
#include "core/Files.h"
#include "core/NoteDecoder.h"
#include "core/NotesStore.h"
#include "tests/support/RefusingFolder.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

TEST(NoteDisplay, LengthAndClockWorkedValues) {
  struct Row {
    double seconds;
    const char* length;
    const char* clock;
  };
  const Row rows[] = {
      {0, "0 s", "0:00"},           {59.9, "59 s", "0:59"},          {60, "1 min", "1:00"},
      {61, "1 min", "1:01"},        {89, "1 min", "1:29"},           {90, "2 min", "1:30"},
      {59 * 60 + 29, "59 min", "59:29"}, {59 * 60 + 30, "1 h 0 min", "59:30"},
      {59 * 60 + 59, "1 h 0 min", "59:59"}, {3600, "1 h 0 min", "1:00:00"},
      {3600 + 125, "1 h 2 min", "1:02:05"}, {5400, "1 h 30 min", "1:30:00"},
      {36000, "10 h 0 min", "10:00:00"},
  };
  EXPECT_EQ(Note::clock(-5.5), "-0:05");
  for (const auto& r : rows) {
    EXPECT_EQ(Note::length(r.seconds), r.length) << r.seconds;
    EXPECT_EQ(Note::clock(r.seconds), r.clock) << r.seconds;
  }
}

TEST(NoteDisplay, TitleFallbackKeepsTheTitleUntrimmed) {
  Note n;
  n.title = " \n\t\u3000";
  EXPECT_EQ(n.displayTitle(), "New note");
  n.title = "  Standup ";
  EXPECT_EQ(n.displayTitle(), "  Standup ");
}

TEST(NoteDisplay, TranscriptLabelsOnlyWhenBothSidesSpoke) {
  Note n;
  EXPECT_EQ(n.transcriptText(), "");
  n.segments = {{5, Note::Source::me, "hello"}, {20, Note::Source::me, ""}};
  EXPECT_EQ(n.transcriptText(), "[0:05] hello\n[0:20] ");
  n.segments = {{5, Note::Source::me, "hello"}, {65, Note::Source::them, "hi there"}};
  EXPECT_EQ(n.transcriptText(), "[0:05] Me: hello\n[1:05] Them: hi there");
}

Note sample() {
  Note n;
  n.title = "Caf\u00e9 / plans";
  n.created = Date{123456.789};
  n.duration = 65.5;
  n.thoughts = "line\u2028separator";
  n.segments = {{10.0, Note::Source::them, "a/b"}};
  n.summary = "**done**";
  n.exchanges = {{Uuid::random(), "q?", "a."}};
  return n;
}

TEST(NoteJson, RoundTripsThroughTheFileForm) {
  Note n = sample();
  auto text = n.fileText();
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("a\\/b"), std::string::npos);          // slashes escaped in note files
  EXPECT_NE(text->find("\\u2028"), std::string::npos);        // never a raw line separator
  EXPECT_EQ(text->find("\xE2\x80\xA8"), std::string::npos);
  auto back = Note::fromFileText(*text);
  ASSERT_TRUE(back.ok()) << back.failure().description();
  EXPECT_EQ(*back, n);
}

TEST(NoteJson, EqualityIsCanonicalForTextsAndExactForNumbers) {
  Note a = sample();
  Note b = a;
  b.title = "Cafe\u0301 / plans";  // decomposed é
  EXPECT_EQ(a, b);
  b.segments[0].start = 10.5;
  EXPECT_NE(a, b);
}

TEST(NoteJson, EveryKeyIsRequiredAndBadPartsFailTheNote) {
  Json good = sample().toJson();
  for (const char* key : {"id", "title", "created", "duration", "thoughts", "segments", "summary", "exchanges"}) {
    Json j = good;
    j.erase(key);
    EXPECT_FALSE(Note::fromJson(j).ok()) << key;
    j[key] = nullptr;
    EXPECT_FALSE(Note::fromJson(j).ok()) << key;
  }
  Json j = good;
  j["segments"][0]["source"] = "robot";
  EXPECT_FALSE(Note::fromJson(j).ok());
  j = good;
  j["duration"] = "long";
  EXPECT_FALSE(Note::fromJson(j).ok());
  j = good;
  j["id"] = "not-a-uuid";
  EXPECT_FALSE(Note::fromJson(j).ok());
  j = good;
  j["extra"] = 1;
  EXPECT_TRUE(Note::fromJson(j).ok());
  // A lower-case identifier reads back as the same one and is written upper case.
  j = good;
  std::string lower = good["id"].get<std::string>();
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  j["id"] = lower;
  auto read = Note::fromJson(j);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->toJson()["id"], good["id"]);
}

TEST(NoteJson, NonFiniteNumbersCannotBeWritten) {
  Note n = sample();
  n.duration = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(n.fileText().ok());
  n.duration = 1;
  n.segments[0].start = std::nan("");
  EXPECT_FALSE(n.fileText().ok());
}

TEST(DictationJson, RequiredKeysAndWords) {
  Dictation d;
  d.text = "hello  big\u2003world\n";
  EXPECT_EQ(d.words(), 3);
  d.text = " \n ";
  EXPECT_EQ(d.words(), 0);
  Json j = d.toJson();
  j["extra"] = true;
  EXPECT_TRUE(Dictation::fromJson(j).ok());
  j.erase("seconds");
  EXPECT_FALSE(Dictation::fromJson(j).ok());
}

class ReadAllTest : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(Note::folder());
    std::ofstream(Note::folder() / name, std::ios::binary) << text;
  }
  testing::TempHome home;
};

TEST_F(ReadAllTest, MissingFolderIsEmpty) { EXPECT_TRUE(Note::readAll().empty()); }

TEST_F(ReadAllTest, ReadsOnlyJsonFilesNewestFirstAndSkipsBadOnes) {
  Note older = sample(), newer = sample(), same = sample();
  older.created = Date{10};
  newer.created = Date{30};
  same.created = Date{10};
  put("b.json", *older.fileText());
  put("c.json", *newer.fileText());
  put("a.json", *same.fileText());
  put("upper.JSON", *newer.fileText());
  put("noext", *newer.fileText());
  put("bad.json", "{\"id\": 1}");
  put("torn.json", older.fileText()->substr(0, 40));
  ASSERT_EQ(::mkfifo((Note::folder() / "fifo.json").c_str(), 0600), 0);  // must not hang
  std::filesystem::create_directories(Note::folder() / "dir.json");
  auto notes = Note::readAll();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], newer);
  // Equal creation times keep the order of their file names.
  EXPECT_EQ(notes[1], same);
  EXPECT_EQ(notes[2], older);
  EXPECT_TRUE(std::filesystem::exists(Note::folder() / "bad.json"));
}

TEST_F(ReadAllTest, LinksInTheFolderAreNeverFollowed) {
  // A link could hand any file the user can read to the notes server; inside the folder or out.
  Note inside = sample(), outside = sample();
  inside.created = Date{10};
  put("inside.json", *inside.fileText());
  const auto elsewhere = home.path() / "elsewhere.json";
  std::ofstream(elsewhere) << *outside.fileText();
  const std::filesystem::path links[] = {Note::folder() / "out.json", Note::fileFor(outside.id),
                                         Note::folder() / "in.json"};
  std::filesystem::create_symlink(elsewhere, links[0]);
  std::filesystem::create_symlink(elsewhere, links[1]);
  std::filesystem::create_symlink(Note::folder() / "inside.json", links[2]);
  auto notes = Note::readAll();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], inside);
  for (const auto& link : links) {
    EXPECT_FALSE(NoteDecoder::readFile(link)) << link;
    auto read = Note::readFile(link);
    ASSERT_FALSE(read.ok()) << link;
    EXPECT_EQ(read.failure().description(), "Not a regular file: " + link.string());
  }
  NotesStore store;
  store.load();
  ASSERT_EQ(store.notes().size(), 1u);
  EXPECT_EQ(store.notes()[0].id, inside.id);
  EXPECT_EQ(store.note(outside.id), nullptr);
}

TEST_F(ReadAllTest, AFolderThatFailsPartWayGivesWhatCouldBeRead) {
  for (int i = 0; i < 6; ++i) {
    Note note = sample();
    note.created = Date{static_cast<double>(i)};
    put("n" + std::to_string(i) + ".json", *note.fileText());
  }
  std::vector<Note> notes;
  {
    testing::RefusingFolder failing(Note::folder(), 5);
    EXPECT_NO_THROW(notes = Note::readAll());
    EXPECT_GT(testing::RefusingFolder::refusals(), 0);
  }
  // Five entries came before the error, "." and ".." among them.
  EXPECT_GE(notes.size(), 3u);
  EXPECT_LT(notes.size(), 6u);
  EXPECT_EQ(Note::readAll().size(), 6u);
  // The store and the folder helper under it never throw either.
  testing::RefusingFolder failing(Note::folder(), 0);
  EXPECT_TRUE(files::listFolder(Note::folder()).empty());
}

}  // namespace
}  // namespace vuro
