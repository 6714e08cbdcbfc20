#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "core/Files.h"
#include "mcp/MCPServer.h"
#include "mcp/NoteFolder.h"
#include "tests/support/RefusingFolder.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

Uuid id(const char* text) { return *Uuid::parse(text); }

// 2025-03-04T14:05:09Z in the files' reference time.
constexpr double kMarch4 = 1741097109.0 - kReferenceDateOffset;

class NoteTools : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz) m_savedTz = tz;
    m_hadTz = tz != nullptr;
    setTimeZone("UTC0");
    ASSERT_TRUE(files::createFolders(Note::folder(), fs::perms::owner_all));
  }
  void TearDown() override {
    if (m_hadTz)
      setenv("TZ", m_savedTz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void setTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

  static Note note(const char* uuid, std::string title, double created) {
    Note n;
    n.id = id(uuid);
    n.title = std::move(title);
    n.created = Date{created};
    return n;
  }
  static void save(const Note& n) { saveAs(Note::fileFor(n.id), n); }
  static void saveAs(const fs::path& file, const Note& n) {
    auto text = n.fileText();
    ASSERT_TRUE(text);
    ASSERT_TRUE(files::writeAtomically(file, *text));
  }
  static Json call(const std::string& name, Json arguments) {
    return MCPServer::call(1, Json{{"name", name}, {"arguments", std::move(arguments)}});
  }
  static std::string text(const Json& reply) { return reply["result"]["content"][0]["text"].get<std::string>(); }
  static Json result(const Json& reply) {
    EXPECT_EQ(reply["result"]["isError"], false) << reply.dump();
    return Json::parse(text(reply));
  }
  static std::string refusal(const Json& reply) {
    EXPECT_EQ(reply["result"]["isError"], true) << reply.dump();
    return text(reply);
  }

  testing::TempHome m_home;
  std::string m_savedTz;
  bool m_hadTz = false;
};

TEST_F(NoteTools, ListOfAnEmptyOrMissingFolder) {
  EXPECT_EQ(text(call("list_notes", Json::object())), "{\n  \"notes\": [],\n  \"total\": 0\n}");
  fs::remove_all(Note::folder());
  EXPECT_EQ(result(call("list_notes", Json::object())), (Json{{"notes", Json::array()}, {"total", 0}}));
}

TEST_F(NoteTools, AFolderThatFailsPartWayIsListedAndSearchedAsFarAsItReads) {
  save(note("3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4", "one", kMarch4));
  save(note("4D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4", "two", kMarch4));
  testing::RefusingFolder failing(Note::folder(), 3);
  Json listed = result(call("list_notes", Json::object()));
  EXPECT_EQ(listed["total"], 1);
  Json searched = result(call("search_notes", Json{{"query", "anything"}}));
  EXPECT_EQ(searched["total"], 0);
  EXPECT_GT(testing::RefusingFolder::refusals(), 0);
}

TEST_F(NoteTools, HeadingsWithSummaryLineTitleFallbackAndLocalDate) {
  Note a = note("0E6C7A8B-1111-4222-8333-444455556666", "  \n", kMarch4);
  a.duration = 90;
  a.summary = "\n\r\n  Third line first\nnext";
  save(a);
  Note b = note("0e6c7a8b-1111-4222-8333-444455556667", "Planning", kMarch4 - 60);
  b.duration = 3600;
  b.summary = "\n \u2028";
  save(b);
  setTimeZone("XYZ-1");
  Json r = result(call("list_notes", Json::object()));
  EXPECT_EQ(r, (Json{{"total", 2},
                     {"notes",
                      {{{"id", "0E6C7A8B-1111-4222-8333-444455556666"},
                        {"title", "New note"},
                        {"date", "2025-03-04T15:05:09+01:00"},
                        {"length", "2 min"},
                        {"summary", "  Third line first"}},
                       {{"id", "0E6C7A8B-1111-4222-8333-444455556667"},
                        {"title", "Planning"},
                        {"date", "2025-03-04T15:04:09+01:00"},
                        {"length", "1 h 0 min"},
                        {"summary", " "}}}}}));
}

TEST_F(NoteTools, DatesInTheMachinesTimeZone) {
  struct Case {
    const char* tz;
    double created;
    const char* date;
  };
  for (const Case& c : {Case{"UTC0", kMarch4, "2025-03-04T14:05:09Z"}, Case{"ABC+5:30", kMarch4, "2025-03-04T08:35:09-05:30"},
                        Case{"UTC0", kMarch4 + 0.999, "2025-03-04T14:05:09Z"},
                        Case{"UTC0", -kReferenceDateOffset - 0.5, "1969-12-31T23:59:59Z"}}) {
    setTimeZone(c.tz);
    EXPECT_EQ(MCPServer::localDate(Date{c.created}), c.date) << c.tz << " " << c.created;
  }
}

TEST_F(NoteTools, ListLimits) {
  for (int i = 0; i < 21; ++i) {
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    save(note(uuid, "n" + std::to_string(i), kMarch4 + i));
  }
  struct Case {
    Json arguments;
    std::size_t count;
  };
  for (const Case& c : {Case{Json::object(), 20}, Case{{{"limit", 0}}, 1}, Case{{{"limit", -4}}, 1}, Case{{{"limit", 3}}, 3},
                        Case{{{"limit", 3.0}}, 3}, Case{{{"limit", "3"}}, 20}, Case{{{"limit", 2.5}}, 20},
                        Case{{{"limit", 1e30}}, 20}, Case{{{"limit", nullptr}}, 20}, Case{{{"limit", 100}}, 21},
                        Case{{{"limit", 18446744073709551615ull}}, 20}}) {
    Json r = result(call("list_notes", c.arguments));
    EXPECT_EQ(r["notes"].size(), c.count) << c.arguments.dump();
    EXPECT_EQ(r["total"], 21);
    EXPECT_EQ(r["notes"][0]["title"], "n20");
  }
  // Arguments that are not an object count as none.
  EXPECT_EQ(result(MCPServer::call(1, {{"name", "list_notes"}, {"arguments", {1, 2}}}))["notes"].size(), 20u);
}

TEST_F(NoteTools, OnlyDecodableRegularJsonFilesInNameOrderForEqualTimes) {
  save(note("00000000-0000-4000-8000-00000000000B", "b", kMarch4));
  save(note("00000000-0000-4000-8000-00000000000A", "a", kMarch4));
  saveAs(Note::folder() / "zz-other-name.json", note("00000000-0000-4000-8000-00000000000C", "c", kMarch4));
  saveAs(Note::folder() / ".hidden.json", note("00000000-0000-4000-8000-00000000000D", "hidden", kMarch4 - 1));
  saveAs(Note::folder() / "upper.JSON", note("00000000-0000-4000-8000-00000000000E", "upper", kMarch4));
  saveAs(Note::folder() / "no-extension", note("00000000-0000-4000-8000-00000000000F", "none", kMarch4));
  ASSERT_TRUE(files::writeAtomically(Note::folder() / "broken.json", "{\"id\": "));
  ASSERT_EQ(mkfifo((Note::folder() / "fifo.json").c_str(), 0600), 0);
  fs::create_directory(Note::folder() / "folder.json");

  Json r = result(call("list_notes", Json::object()));
  std::vector<std::string> titles;
  for (const auto& n : r["notes"]) titles.push_back(n["title"]);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c", "hidden"}));
  EXPECT_EQ(r["total"], 4);
  // The same notes in the same order as the note store's loader.
  std::vector<std::string> loaded;
  for (const auto& n : Note::readAll()) loaded.push_back(n.title);
  EXPECT_EQ(loaded, titles);
}

// Two title matches, two in one transcript line, one elsewhere in the transcript.
Note searchFixture() {
  Note n;
  n.id = id("5A1D0C3E-9A7B-4C2D-8E1F-000000000001");
  n.title = "Budget and budget review";
  n.created = Date{kMarch4};
  n.duration = 1800;
  n.summary = "The BUDGET was approved.";
  n.thoughts = "Ask about the budget";
  n.segments = {{723.5, Note::Source::me, "budget, budget"}, {800, Note::Source::them, "no match here"},
                {3725.9, Note::Source::them, "final budget"}};
  return n;
}

TEST_F(NoteTools, SearchCountsEveryMatchAndKeepsThreeSnippets) {
  save(searchFixture());
  Note other = note("5A1D0C3E-9A7B-4C2D-8E1F-000000000002", "", kMarch4 + 10);
  other.segments = {{59.99, Note::Source::me, "Let's talk BUDGET."}};
  save(other);
  save(note("5A1D0C3E-9A7B-4C2D-8E1F-000000000003", "Unrelated", kMarch4 + 20));

  Json r = result(call("search_notes", {{"query", "  budget \n"}}));
  EXPECT_EQ(r["query"], "budget");
  EXPECT_EQ(r["total"], 2);
  ASSERT_EQ(r["notes"].size(), 2u);
  EXPECT_EQ(r["notes"][0], (Json{{"id", "5A1D0C3E-9A7B-4C2D-8E1F-000000000002"},
                                 {"title", "New note"},
                                 {"date", "2025-03-04T14:05:19Z"},
                                 {"length", "0 s"},
                                 {"matches", 1},
                                 {"snippets", {{{"in", "transcript"}, {"text", "[0:59] Me: Let's talk BUDGET."}}}}}));
  const Json& first = r["notes"][1];
  EXPECT_EQ(first["matches"], 7);
  EXPECT_EQ(first["snippets"], (Json{{{"in", "title"}, {"text", "Budget and budget review"}},
                                     {{"in", "title"}, {"text", "Budget and budget review"}},
                                     {{"in", "summary"}, {"text", "The BUDGET was approved."}}}));
  EXPECT_EQ(result(call("search_notes", {{"query", "budget"}, {"limit", 0}}))["notes"].size(), 1u);
  EXPECT_EQ(result(call("search_notes", {{"query", "budget"}, {"limit", "x"}}))["notes"].size(), 2u);
}

TEST_F(NoteTools, SearchSnippetsOfTranscriptLines) {
  Note n = searchFixture();
  n.title = "Review";
  n.summary = "";
  n.thoughts = "";
  save(n);
  Json r = result(call("search_notes", {{"query", "BUDGET"}}));
  EXPECT_EQ(r["notes"][0]["matches"], 3);
  EXPECT_EQ(r["notes"][0]["snippets"], (Json{{{"in", "transcript"}, {"text", "[12:03] Me: budget, budget"}},
                                             {{"in", "transcript"}, {"text", "[12:03] Me: budget, budget"}},
                                             {{"in", "transcript"}, {"text", "[1:02:05] Them: final budget"}}}));
}

TEST_F(NoteTools, SearchRefusalsAndWhatIsNotFound) {
  Note n = note("5A1D0C3E-9A7B-4C2D-8E1F-000000000004", " ", kMarch4);
  n.summary = "Caf\u00e9 r\u00e9sum\u00e9";
  save(n);
  for (const char* blank : {"", "   ", " \n\t\u2028"})
    EXPECT_EQ(refusal(call("search_notes", {{"query", blank}})), "search_notes needs a query.");
  EXPECT_EQ(refusal(call("search_notes", {{"query", 5}})), "search_notes needs a query.");
  EXPECT_EQ(result(call("search_notes", {{"query", "New note"}}))["total"], 0);
  EXPECT_EQ(result(call("search_notes", {{"query", "resume"}}))["total"], 0);
  EXPECT_EQ(result(call("search_notes", {{"query", "R\u00c9SUM\u00c9"}}))["total"], 1);
  EXPECT_EQ(result(call("search_notes", {{"query", "Re\u0301sume\u0301"}}))["total"], 1);
}

TEST_F(NoteTools, GetNoteWholeText) {
  Note n = searchFixture();
  n.thoughts = "Ask about the budget\nand hiring";
  n.exchanges = {{id("5A1D0C3E-9A7B-4C2D-8E1F-0000000000E1"), "Who pays?", "The *client*."},
                 {id("5A1D0C3E-9A7B-4C2D-8E1F-0000000000E2"), "When?", "May."}};
  save(n);
  EXPECT_EQ(text(call("get_note", {{"id", " 5a1d0c3e-9a7b-4c2d-8e1f-000000000001\n"}})),
            "# Budget and budget review\n"
            "Date: 2025-03-04T14:05:09Z\n"
            "Length: 30 min\n"
            "ID: 5A1D0C3E-9A7B-4C2D-8E1F-000000000001\n"
            "\n## Summary by Claude\nThe BUDGET was approved.\n"
            "\n## The owner's typed notes\nAsk about the budget\nand hiring\n"
            "\n## Questions and answers\nQ: Who pays?\nA: The *client*.\n\nQ: When?\nA: May.\n"
            "\n## Transcript (Me is the owner, Them is the other people on the call)\n"
            "[12:03] Me: budget, budget\n[13:20] Them: no match here\n[1:02:05] Them: final budget");
}

TEST_F(NoteTools, GetNoteWithoutAnything) {
  save(note("5A1D0C3E-9A7B-4C2D-8E1F-000000000005", "", kMarch4));
  Json reply = call("get_note", {{"id", "5A1D0C3E-9A7B-4C2D-8E1F-000000000005"}, {"part", 1.0}});
  EXPECT_EQ(reply["result"]["isError"], false);
  EXPECT_EQ(text(reply),
            "# New note\nDate: 2025-03-04T14:05:09Z\nLength: 0 s\nID: 5A1D0C3E-9A7B-4C2D-8E1F-000000000005\n\n"
            "## Summary by Claude\n(none)\n\n## The owner's typed notes\n(none)\n\n## Questions and answers\n(none)\n\n"
            "## Transcript (Me is the owner, Them is the other people on the call)\n(nothing recorded)");
  for (Json part : {Json(2), Json(0), Json(-1)})
    EXPECT_EQ(refusal(call("get_note", {{"id", "5A1D0C3E-9A7B-4C2D-8E1F-000000000005"}, {"part", part}})),
              "This transcript has 0 parts; ask for part 1 to 1.");
}

TEST_F(NoteTools, GetNoteInParts) {
  Note n = note("5A1D0C3E-9A7B-4C2D-8E1F-000000000006", "Long", kMarch4);
  // Each line is "[0:00] Me: " (11) + 19988 = 19999 characters: two lines and a line feed fill a page.
  const std::string words(19988, 'w');
  for (int i = 0; i < 5; ++i) n.segments.push_back({0, Note::Source::me, words});
  save(n);
  const Json idArg = "5A1D0C3E-9A7B-4C2D-8E1F-000000000006";
  std::string p1 = text(call("get_note", {{"id", idArg}}));
  EXPECT_TRUE(p1.starts_with("# Long\nDate: "));
  EXPECT_TRUE(p1.ends_with(words + "\n[0:00] Me: " + words +
                           "\n\n(Transcript part 1 of 3. Call get_note with part 2 to read on.)"));
  EXPECT_EQ(text(call("get_note", {{"id", idArg}, {"part", 2}})),
            "# Long, transcript part 2 of 3\n\n[0:00] Me: " + words + "\n[0:00] Me: " + words +
                "\n\n(Transcript part 2 of 3. Call get_note with part 3 to read on.)");
  EXPECT_EQ(text(call("get_note", {{"id", idArg}, {"part", 3}})), "# Long, transcript part 3 of 3\n\n[0:00] Me: " + words);
  EXPECT_EQ(refusal(call("get_note", {{"id", idArg}, {"part", 4}})), "This transcript has 3 parts; ask for part 1 to 3.");
  EXPECT_EQ(text(call("get_note", {{"id", idArg}, {"part", 2.5}})), p1);
}

TEST(Pages, CountCharactersAndNeverCutALine) {
  const std::string e = "\u00e9";  // two bytes, one character
  std::string accented;
  for (int i = 0; i < 20000; ++i) accented += e;
  const std::string longLine(40001, 'x');
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::size_t> pageBytes;
  };
  for (const Case& c : {Case{{}, {}}, Case{{accented, std::string(19999, 'a')}, {40000 + 1 + 19999}},
                        Case{{accented, std::string(20000, 'a')}, {40000, 20000}},
                        Case{{"a", longLine, "b"}, {1, 40001, 1}}, Case{{"", ""}, {1}}}) {
    auto pages = MCPServer::pages(c.lines);
    std::vector<std::size_t> sizes;
    for (const auto& p : pages) sizes.push_back(p.size());
    EXPECT_EQ(sizes, c.pageBytes);
  }
}

TEST_F(NoteTools, GetNoteRefusesAnythingButAnIdentifier) {
  Note n = note("5A1D0C3E-9A7B-4C2D-8E1F-000000000007", "Secret", kMarch4);
  save(n);
  // Files beside and above the notes folder that a joined path would reach.
  saveAs(Note::folder() / "x.json", n);
  saveAs(Note::folder().parent_path() / "outside.json", n);
  const std::string nul("5A1D0C3E-9A7B-4C2D-8E1F-000000000007\0.json", 42);
  for (const std::string& bad :
       {std::string("x"), std::string("../outside"), std::string("../Notes/5A1D0C3E-9A7B-4C2D-8E1F-000000000007"),
        (Note::folder() / "x").string(), std::string("{5A1D0C3E-9A7B-4C2D-8E1F-000000000007}"), nul,
        std::string("5A1D0C3E9A7B4C2D8E1F000000000007"), std::string("5A1D0C3E-9A7B-4C2D-8E1F-00000000000"),
        std::string("5A1D0C3E-9A7B-4C2D-8E1F-000000000008"), std::string("")}) {
    EXPECT_EQ(refusal(call("get_note", {{"id", bad}})),
              "No note with id \"" + bad + "\". Find the id with list_notes or search_notes.");
  }
  EXPECT_EQ(refusal(call("get_note", {{"id", 7}})), "No note with id \"\". Find the id with list_notes or search_notes.");
}

TEST_F(NoteTools, GetNoteOfAFileThatIsNoNote) {
  const char* uuid = "5A1D0C3E-9A7B-4C2D-8E1F-000000000009";
  ASSERT_TRUE(files::writeAtomically(Note::fileFor(id(uuid)), "{\"id\":\"5A1D0C3E-9A7B-4C2D-8E1F-000000000009\"}"));
  EXPECT_EQ(refusal(call("get_note", {{"id", uuid}})),
            std::string("No note with id \"") + uuid + "\". Find the id with list_notes or search_notes.");
  fs::remove(Note::fileFor(id(uuid)));
  ASSERT_EQ(mkfifo(Note::fileFor(id(uuid)).c_str(), 0600), 0);
  EXPECT_EQ(refusal(call("get_note", {{"id", uuid}})),
            std::string("No note with id \"") + uuid + "\". Find the id with list_notes or search_notes.");
}

TEST_F(NoteTools, FolderReadsStayWithinTheirMemoryBudget) {
  // Enough files for several reading threads, each file's share the whole budget.
  for (int i = 0; i < 64; ++i) {
    Note n = note(Uuid::random().text().c_str(), "Note " + std::to_string(i), kMarch4 + i);
    n.segments.push_back({0, Note::Source::me, std::string(2000, 'a')});
    save(n);
  }
  const auto files = NoteFolder::files();
  ASSERT_EQ(files.size(), 64u);
  const std::size_t one = NoteFolder::costOf(fs::file_size(files[0]));
  for (std::size_t budget : {one, 3 * one}) {
    std::atomic<int> inside{0}, most{0}, seen{0};
    NoteFolder::forEach(
        files,
        [&](std::size_t, const NoteView&) {
          const int now = ++inside;
          for (int expected = most.load(); now > expected && !most.compare_exchange_weak(expected, now);) {
          }
          // Stay a while, so that readers that may overlap do.
          for (int spin = 0; spin < 2000 && inside.load() == now; ++spin) std::this_thread::yield();
          --inside;
          ++seen;
        },
        {}, budget);
    EXPECT_EQ(seen.load(), 64);
    EXPECT_LE(static_cast<std::size_t>(most.load()), budget / one) << budget;
  }
}

// Notes too large to be held whole are read in pieces: every tool answers as it does for a note
// held whole, for transcripts of several parts, matches in every field, a "segments" member
// given twice (the last one counts), and files that are no note or no regular file.
TEST_F(NoteTools, NotesReadInPiecesAnswerAsNotesReadWhole) {
  Note paged = searchFixture();
  paged.summary = "\n\nThe BUDGET line\nnext";
  paged.exchanges = {{Uuid::random(), "What budget?", "This one."}};
  for (int i = 0; i < 6; ++i)
    paged.segments.push_back({100.0 + i, i % 2 ? Note::Source::them : Note::Source::me,
                              std::string(15000, 'x') + (i == 5 ? " budget" : "")});
  save(paged);
  const std::string twice = "5A1D0C3E-9A7B-4C2D-8E1F-000000000004";
  ASSERT_TRUE(files::writeAtomically(
      Note::fileFor(id(twice.c_str())),
      R"({"created": 10, "duration": 5, "exchanges": [], "id": ")" + twice +
          R"(", "segments": [{"source": "me", "start": 1, "text": "budget first"}], "summary": "", "thoughts": "",
          "title": "Twice", "segments": [{"source": "them", "start": 2, "text": "the budget that counts"},
          {"source": "me", "start": 3, "text": "and more"}]})"));
  const std::string badSegment = "5A1D0C3E-9A7B-4C2D-8E1F-000000000005";
  Note bad = note(badSegment.c_str(), "budget too", kMarch4);
  bad.segments = {{1, Note::Source::me, "budget"}};
  auto badText = bad.fileText();
  ASSERT_TRUE(badText);
  badText->replace(badText->find("\"me\""), 4, "\"you\"");
  ASSERT_TRUE(files::writeAtomically(Note::fileFor(bad.id), *badText));
  ASSERT_TRUE(files::writeAtomically(Note::folder() / "broken.json", "{\"id\": "));
  // A summary longer than a reader in pieces holds: that file is read whole after all.
  Note longSummary = note("5A1D0C3E-9A7B-4C2D-8E1F-000000000007", "Long", kMarch4 - 10);
  longSummary.summary = std::string(NoteDecoder::kLongestPiece + 1, 'y') + " budget";
  longSummary.segments = {{1, Note::Source::me, "budget once"}, {2, Note::Source::them, "and budget twice"}};
  save(longSummary);
  Note outside = note("5A1D0C3E-9A7B-4C2D-8E1F-000000000006", "budget outside", kMarch4);
  saveAs(m_home.path() / "outside.json", outside);
  fs::create_symlink(m_home.path() / "outside.json", Note::fileFor(outside.id));

  auto answers = [&] {
    std::vector<Json> out{call("list_notes", Json::object()), call("search_notes", {{"query", "budget"}}),
                          call("search_notes", {{"query", "budget"}, {"limit", 1}})};
    for (const std::string& note : {paged.id.text(), twice, badSegment, outside.id.text(), longSummary.id.text()})
      for (int part = 1; part <= 4; ++part) out.push_back(call("get_note", {{"id", note}, {"part", part}}));
    return out;
  };
  const std::vector<Json> whole = answers();
  NoteFolder::setWholeFileBytes(0);
  const std::vector<Json> inPieces = answers();
  NoteFolder::setWholeFileBytes(NoteFolder::kWholeFileBytes);
  ASSERT_EQ(whole.size(), inPieces.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(whole[i], inPieces[i]) << i;

  // What the answers are, so that agreeing means something.
  EXPECT_EQ(result(whole[0])["total"], 3);
  const Json searched = result(whole[1]);
  EXPECT_EQ(searched["total"], 3);
  EXPECT_EQ(searched["notes"][0]["matches"], 8);
  EXPECT_EQ(searched["notes"][1]["matches"], 3);
  EXPECT_EQ(searched["notes"][2]["snippets"], (Json{{{"in", "transcript"}, {"text", "[0:02] Them: the budget that counts"}}}));
  EXPECT_NE(text(whole[3]).find("(Transcript part 1 of 3."), std::string::npos);
  EXPECT_NE(text(whole[5]).find("budget"), std::string::npos);
  EXPECT_EQ(refusal(whole[6]), "This transcript has 3 parts; ask for part 1 to 3.");
  EXPECT_NE(text(whole[7]).find("[0:02] Them: the budget that counts\n[0:03] Me: and more"), std::string::npos);
  EXPECT_EQ(refusal(whole[11]).rfind("No note with id", 0), 0u);
  EXPECT_EQ(refusal(whole[15]).rfind("No note with id", 0), 0u);
}

}  // namespace
}  // namespace vuro
