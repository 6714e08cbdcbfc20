#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/NoteDecoder.h"

namespace vuro {
namespace {

// A note read in place against the record's note: texts byte for byte, numbers by value.
void expectSameView(const NoteView& view, const Note& note, const std::string& text) {
  EXPECT_EQ(view.id, note.id) << text;
  EXPECT_EQ(view.title, note.title) << text;
  EXPECT_EQ(view.created, note.created) << text;
  EXPECT_EQ(view.duration, note.duration) << text;
  EXPECT_EQ(view.thoughts, note.thoughts) << text;
  EXPECT_EQ(view.summary, note.summary) << text;
  ASSERT_EQ(view.segments.size(), note.segments.size()) << text;
  for (std::size_t i = 0; i < note.segments.size(); ++i) {
    EXPECT_EQ(view.segments[i].seconds(), note.segments[i].start) << text;
    EXPECT_EQ(std::signbit(view.segments[i].seconds()), std::signbit(note.segments[i].start)) << text;
    EXPECT_EQ(view.segments[i].source, note.segments[i].source) << text;
    EXPECT_EQ(view.segments[i].text, note.segments[i].text) << text;
  }
  ASSERT_EQ(view.exchanges.size(), note.exchanges.size()) << text;
  for (std::size_t i = 0; i < note.exchanges.size(); ++i) {
    EXPECT_EQ(view.exchanges[i].id, note.exchanges[i].id) << text;
    EXPECT_EQ(view.exchanges[i].question, note.exchanges[i].question) << text;
    EXPECT_EQ(view.exchanges[i].answer, note.exchanges[i].answer) << text;
  }
}

// The token reader alone; false when it leaves the file to the others.
bool byTokens(const std::string& text, NoteView& view) {
  thread_local std::string padded;
  padded = text;
  padded.append(NoteDecoder::kPadding, ' ');
  return NoteDecoder::decodePaddedViewByTokens(std::string_view(padded.data(), text.size()), view);
}

// The reader of the stored layout alone; false when it leaves the file to the others.
bool stored(const std::string& text, NoteView& view) {
  thread_local std::string padded;
  padded = text;
  padded.append(NoteDecoder::kPadding, ' ');
  return NoteDecoder::decodePaddedViewStored(std::string_view(padded.data(), text.size()), view);
}

// A reader in pieces, its segments gathered into the note.
bool inPieces(NoteDecoder::Pieces (*read)(std::string_view, std::size_t, Note&, const NoteDecoder::Transcript&,
                                           std::size_t),
              const std::string& text, std::size_t piece, Note& note) {
  std::vector<Note::Segment> segments;
  const NoteDecoder::Transcript transcript{
      [&](const NoteView::Segment& s) { segments.push_back({s.seconds(), s.source, std::string(s.text)}); },
      [&] { segments.clear(); }};
  if (read(text, piece, note, transcript, NoteDecoder::kLongestPiece) != NoteDecoder::Pieces::note) return false;
  note.segments = std::move(segments);
  return true;
}

void expectSameNote(const Note& note, const Note& record, const std::string& text) {
  EXPECT_EQ(note.toJson(), record.toJson()) << text;
  EXPECT_EQ(note.created, record.created) << text;
  for (std::size_t i = 0; i < note.segments.size() && i < record.segments.size(); ++i)
    EXPECT_EQ(std::signbit(note.segments[i].start), std::signbit(record.segments[i].start)) << text;
}

// The fast decoder must accept exactly what the note record's own decoder accepts, with the same
// note; its quickest readers may leave a file to the others, but what they take, they take alike.
void expectSameAsRecord(const std::string& text) {
  auto fast = NoteDecoder::decode(text);
  auto record = Note::fromFileText(text);
  ASSERT_EQ(fast.has_value(), record.ok()) << (record.ok() ? "" : record.failure().description()) << "\n" << text;
  if (fast) {
    EXPECT_EQ(fast->toJson(), record->toJson()) << text;
    EXPECT_EQ(fast->created, record->created);
  }
  NoteView view;
  if (byTokens(text, view)) {
    ASSERT_TRUE(record.ok()) << "taken by the token reader only:\n" << text;
    expectSameView(view, *record, text);
  }
  if (stored(text, view)) {
    ASSERT_TRUE(record.ok()) << "taken by the stored layout's reader only:\n" << text;
    expectSameView(view, *record, text);
  }
  // Read in pieces, a byte at a time and in larger pieces: the same, its segments handed over.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    Note rest;
    const bool taken = inPieces(NoteDecoder::decodeInPieces, text, piece, rest);
    ASSERT_EQ(taken, record.ok()) << "in pieces of " << piece << "\n" << text;
    if (taken) expectSameNote(rest, *record, text);
    if (inPieces(NoteDecoder::decodeInPiecesStored, text, piece, rest)) {
      ASSERT_TRUE(record.ok()) << "taken by the stored layout's reader in pieces only:\n" << text;
      expectSameNote(rest, *record, text);
    }
  }
}

const std::string kSegment = R"({"start": 12.5, "source": "me", "text": "Hello"})";
const std::string kExchange = R"({"id": "4B0E2D5C-1F3A-4E6B-9C8D-7A6B5C4D3E2F", "question": "Q?", "answer": "A."})";

// A valid note with the given members replaced or added after the standard ones.
std::string noteWith(const std::string& members = "", const std::string& skip = "") {
  const std::pair<const char*, std::string> standard[] = {
      {"id", R"("0E6C7A8B-1111-4222-8333-444455556666")"},
      {"title", R"("Caf\u00e9 \ud83d\ude00 a\/b \"q\" \u0000 end")"},
      {"created", "763400000.25"},
      {"duration", "3600"},
      {"thoughts", "\"line\\none\\r\\n\\ttab caf\xC3\xA9\""},
      {"segments", "[" + kSegment + R"(, {"source": "them", "text": "\u00c9t\u00e9", "start": 0})" + "]"},
      {"summary", R"("")"},
      {"exchanges", "[" + kExchange + "]"},
  };
  std::string out = "{";
  for (const auto& [key, value] : standard) {
    if (skip == key) continue;
    if (out.size() > 1) out += ",\n  ";
    out += std::string("\"") + key + "\": " + value;
  }
  if (!members.empty()) out += ",\n  " + members;
  return out + "}";
}

TEST(NoteDecoder, TheTokenReaderTakesTheFilesTheStoreWrites) {
  const double starts[] = {0, -0.0, 5.1, 15.299999999999999, 3569.9999999999995, 59.99, 3725.9, 1e-7, 123456789012.5,
                           1e21, 4.9e-324, 1.7976931348623157e308, -2.5, 7};
  Note n;
  n.title = "Caf\u00e9 \"quoted\" a\\b / \u0001 \u2028 \U0001F600";
  n.created = Date{763400000.25};
  n.duration = 3600;
  n.thoughts = "line\none\r\n\ttab";
  n.summary = "";
  for (std::size_t i = 0; i < std::size(starts); ++i)
    n.segments.push_back({starts[i], i % 2 ? Note::Source::them : Note::Source::me,
                          i % 3 ? "plain words" : "\u0431\u044e\u0434\u0436\u0435\u0442 \"q\"\n"});
  n.exchanges.push_back({Uuid::random(), "Q?", "A.\n"});
  const std::string text = *n.fileText();
  NoteView view;
  ASSERT_TRUE(byTokens(text, view)) << text;
  expectSameView(view, *Note::fromFileText(text), text);
  // The same view again, reused for a note without escapes, and for one with a byte order mark.
  Note plain = n;
  plain.title = "Plain";
  plain.thoughts = "typed";
  for (auto& s : plain.segments) s.text = "plain";
  plain.exchanges.clear();
  const std::string plainText = *plain.fileText();
  ASSERT_TRUE(byTokens(plainText, view));
  expectSameView(view, *Note::fromFileText(plainText), plainText);
  ASSERT_TRUE(byTokens("\xEF\xBB\xBF" + text, view));
  expectSameView(view, *Note::fromFileText(text), text);
  // Members in another order, escapes of every kind, unknown members of every kind.
  for (const std::string& other :
       {noteWith(), noteWith(R"("extra": {"deep": [[[{"a": [true, false, null, -1.5e-3, "x\u0041"]}]]], "e": {}, "f": []})")}) {
    ASSERT_TRUE(byTokens(other, view)) << other;
    expectSameView(view, *Note::fromFileText(other), other);
  }
}

// A note as the store writes it, with every kind of text and number the layout holds.
Note storedNote() {
  const double starts[] = {0, -0.0, 5.1, 15.299999999999999, 3569.9999999999995, 59.99, 3725.9, 1e-7, 123456789012.5,
                           1e21, 4.9e-324, 1.7976931348623157e308, -2.5, 7};
  Note n;
  n.title = "Caf\u00e9 \"quoted\" a\\b / \u0001 \u2028 \U0001F600";
  n.created = Date{763400000.25};
  n.duration = 3600;
  n.thoughts = "line\none\r\n\ttab";
  n.summary = "";
  for (std::size_t i = 0; i < std::size(starts); ++i)
    n.segments.push_back({starts[i], i % 2 ? Note::Source::them : Note::Source::me,
                          i % 3 ? std::string(i * 7, 'w') + " words" : "\u0431\u044e\u0434\u0436\u0435\u0442 \"q\"\n"});
  n.exchanges.push_back({Uuid::random(), "Q?", "A.\n"});
  n.exchanges.push_back({Uuid::random(), "", "caf\u00e9"});
  return n;
}

TEST(NoteDecoder, TheStoredLayoutsReaderTakesTheFilesTheStoreWrites) {
  Note n = storedNote();
  Note plain = n;
  plain.title = "Plain";
  plain.thoughts = "typed";
  for (auto& s : plain.segments) s.text = "plain";
  plain.exchanges.clear();
  Note empty = plain;
  empty.segments.clear();
  NoteView view;
  // The same view reused from note to note, and a byte order mark before one.
  for (const Note& note : {n, plain, empty, n}) {
    const std::string text = *note.fileText();
    ASSERT_TRUE(stored(text, view)) << text;
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}, std::size_t{1} << 20}) {
      Note rest;
      ASSERT_TRUE(inPieces(NoteDecoder::decodeInPiecesStored, text, piece, rest)) << piece << "\n" << text;
    }
    expectSameView(view, *Note::fromFileText(text), text);
    expectSameAsRecord(text);
  }
  const std::string text = *n.fileText();
  ASSERT_TRUE(stored("\xEF\xBB\xBF" + text + " \n\t\r", view));
  expectSameView(view, *Note::fromFileText(text), text);
  Note rest;
  ASSERT_TRUE(inPieces(NoteDecoder::decodeInPiecesStored, "\xEF\xBB\xBF" + text + " \n\t\r", 5, rest));
  expectSameNote(rest, *Note::fromFileText(text), text);
}

TEST(NoteDecoder, TheStoredLayoutsReaderLeavesEverythingElse) {
  // Each a valid note in another layout, or a file that is no note: left to the other readers,
  // which decide as the record does.
  const std::string text = *storedNote().fileText();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string out = text;
    const auto at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return out.replace(at, from.size(), to);
  };
  const std::string cases[] = {
      replaced("\"created\": ", "\"created\":"),
      replaced("\"source\": \"me\"", "\"source\": \"you\""),
      replaced("\"start\": 5.1", "\"start\": 05.1"),
      replaced("\"start\": 5.1", "\"start\": 5."),
      replaced("\"start\": 5.1", "\"start\": \"5.1\""),
      replaced("\"start\": 5.1", "\"start\": 1e999"),
      replaced("\"start\": 5.1", "\"start\": -"),
      replaced("\"start\": 5.1", "\"start\": 12345678901234567168"),
      replaced("\"text\": \"w", "\"text\": \"\tw"),
      replaced("\"text\": \"w", "\"text\": \"\\qw"),
      replaced("\"text\": \"w", "\"text\": \"\\ud800w"),
      replaced("\"text\": \"w", "\"text\": \"\xC3w"),
      replaced("\"text\": \"w", "\"text\": \"\xED\xA0\x80w"),
      replaced("\"title\": \"", "\"title\": 1, \"title\": \""),
      replaced("\"id\": \"", "\"id\": \"x"),
      replaced("\n}", "\n}x"),
      replaced("\n}", "\n},"),
      replaced("\n  ],\n  \"summary\"", "\n  , \"summary\""),
      text.substr(0, text.size() / 2),
      text.substr(0, text.size() - 1),
  };
  NoteView view;
  for (const auto& other : cases) {
    EXPECT_FALSE(stored(other, view)) << other;
    Note rest;
    EXPECT_FALSE(inPieces(NoteDecoder::decodeInPiecesStored, other, 16, rest)) << other;
    expectSameAsRecord(other);
    if (HasFatalFailure()) return;
  }
}

TEST(NoteDecoder, ATextLongerThanAReaderInPiecesHoldsIsLeftToTheReadersOfWholeFiles) {
  Note n = storedNote();
  n.summary = std::string(100, 's');
  const std::string stored = *n.fileText();
  const std::string blanks = noteWith("\"extra\":" + std::string(100, ' ') + "1");
  const std::string longTitle = noteWith("\"title\": \"" + std::string(100, 't') + "\"");
  for (const std::string& text : {stored, blanks, longTitle}) {
    Note rest;
    const NoteDecoder::Transcript none;
    EXPECT_EQ(NoteDecoder::decodeInPieces(text, 16, rest, none, 64), NoteDecoder::Pieces::tooLong) << text;
    EXPECT_EQ(NoteDecoder::decodeInPieces(text, 16, rest, none, 256), NoteDecoder::Pieces::note) << text;
  }
}

// Many short answers add up: a reader in pieces keeps no more of them than of one long text.
TEST(NoteDecoder, TextsBesidesTheTranscriptPastTheBoundInAllAreLeftToTheReadersOfWholeFiles) {
  Note n = storedNote();
  for (int i = 0; i < 10; ++i) n.exchanges.push_back({Uuid::random(), std::string(20, 'q'), std::string(20, 'a')});
  const std::string stored = *n.fileText();
  std::string other = stored;  // not the store's layout: the parser reads it
  for (std::size_t at = other.find("\n  "); at != std::string::npos; at = other.find("\n  ", at + 4))
    other.replace(at, 3, "\n   ");
  for (const std::string& text : {stored, other}) {
    Note rest;
    const NoteDecoder::Transcript none;
    EXPECT_EQ(NoteDecoder::decodeInPieces(text, 16, rest, none, 256), NoteDecoder::Pieces::tooLong) << text;
    EXPECT_EQ(NoteDecoder::decodeInPieces(text, 16, rest, none, 4096), NoteDecoder::Pieces::note) << text;
    EXPECT_EQ(rest.exchanges, n.exchanges) << text;
  }
}

TEST(NoteDecoder, AgreesWithTheRecordOnWholeFiles) {
  const std::string n = noteWith();
  const std::string cases[] = {
      n,
      "\xEF\xBB\xBF" + n,
      " \t\r\n" + n + " \n\t\r ",
      n + std::string("\0garbage", 8),
      n + " x",
      n + n,
      "\xEF\xBB" + n,
      "[" + n + "]",
      "",
      "null",
      "{}",
      n.substr(0, n.size() - 1),
      "/* note */" + n,
      noteWith(R"("id": "0e6c7a8b-1111-4222-8333-444455556666")"),
      noteWith(R"("\u0074itle": "escaped key")"),
      noteWith(R"("extra": {"deep": [[[{"a": [true, false, null, -1.5e-3, "x"]}]]], "e": {}, "f": []})"),
      noteWith("\"extra\": " + std::string(511, '[') + std::string(511, ']')),
      noteWith("\"extra\": " + std::string(512, '[') + std::string(512, ']')),
      noteWith("\"segments\": [" + kSegment + ", {\"start\": 1, \"source\": \"me\", \"text\": \"x\", \"d\": " +
               std::string(509, '[') + std::string(509, ']') + "}]"),
      noteWith("\"segments\": [" + kSegment + ", {\"start\": 1, \"source\": \"me\", \"text\": \"x\", \"d\": " +
               std::string(510, '[') + std::string(510, ']') + "}]"),
      noteWith(R"("extra": [tru])"),
      noteWith(R"("extra": nul)"),
      noteWith(R"("extra": [1,])"),
      noteWith(R"("extra": {"a" 1})"),
      noteWith(R"("extra": {"a": 1,})"),
      noteWith(R"("extra": {1: 1})"),
      noteWith(R"("extra": 'single')"),
      // A text that is followed by no comma, then brackets that do not pair.
      noteWith(R"("title": "x": [ y"s": 1 }, { "t": 2 } ], "title": "z")"),
      noteWith("\"extra\": " + std::string(3000, '[') + std::string(3000, ']')),
      noteWith("\"extra\": " + std::string(3000, '[') + std::string(2999, ']')),
  };
  for (const auto& text : cases) expectSameAsRecord(text);
}

TEST(NoteDecoder, AgreesOnEveryRequiredMember) {
  const char* keys[] = {"id", "title", "created", "duration", "thoughts", "segments", "summary", "exchanges"};
  const char* values[] = {"null", "true", "1", "\"text\"", "[]", "{}", "\"0E6C7A8B-1111-4222-8333-444455556666\""};
  for (const char* key : keys) {
    expectSameAsRecord(noteWith("", key));
    for (const char* value : values) {
      // A later duplicate wins over the standard member, and the standard one over an earlier duplicate.
      expectSameAsRecord(noteWith(std::string("\"") + key + "\": " + value));
      std::string early = noteWith();
      early.insert(1, std::string("\"") + key + "\": " + value + ", ");
      expectSameAsRecord(early);
    }
  }
}

TEST(NoteDecoder, AgreesOnSegmentsAndExchanges) {
  const std::string segments[] = {
      "[]",
      "[" + kSegment + "," + kSegment + "]",
      R"([{"start": 1, "source": "ME", "text": "x"}])",
      R"([{"start": 1, "source": "them"}])",
      R"([{"start": "1", "source": "them", "text": "x"}])",
      R"([{"start": null, "source": "them", "text": "x"}])",
      R"([{"start": 1, "source": "them", "text": "x", "source": "me", "extra": [1]}])",
      R"([{"start": 1, "source": 5, "text": "x", "source": "me"}])",
      R"([{"start": 1, "source": "me", "text": "x", "source": 5}])",
      "[1]",
      "[[]]",
      "[" + kSegment + ", null]",
  };
  for (const auto& s : segments) expectSameAsRecord(noteWith("\"segments\": " + s));
  const std::string exchanges[] = {
      R"([{"id": "not-a-uuid", "question": "q", "answer": "a"}])",
      R"([{"id": "4b0e2d5c-1f3a-4e6b-9c8d-7a6b5c4d3e2f", "question": "q", "answer": "a"}])",
      R"([{"id": "4B0E2D5C-1F3A-4E6B-9C8D-7A6B5C4D3E2F", "question": "q"}])",
      R"([{"id": "{4B0E2D5C-1F3A-4E6B-9C8D-7A6B5C4D3E2F}", "question": "q", "answer": "a"}])",
      "[" + kExchange + "," + kExchange + "]",
  };
  for (const auto& e : exchanges) expectSameAsRecord(noteWith("\"exchanges\": " + e));
}

TEST(NoteDecoder, AgreesOnNumbersAndStrings) {
  const char* numbers[] = {"0",     "-0",     "1e400", "-1e400", "1e-400", "12345678901234567890123", "1.5E+3", "2e-2",
                           "01",    "1.",     ".5",    "+1",     "-",      "1e",                      "1e+",    "0x10",
                           "1.0e5", "1E0005", "-0.0",  "NaN",    "Infinity", "9223372036854775808", "18446744073709551616",
                           "1e456789012345678901234567890", "-1E+00000000000000000000400", "1e-", "1e--5"};
  for (const char* number : numbers) {
    expectSameAsRecord(noteWith(std::string("\"created\": ") + number));
    expectSameAsRecord(noteWith(std::string("\"extra\": [") + number + "]"));
  }
  const std::string strings[] = {
      "\"\xC0\x80\"",     "\"\xED\xA0\x80\"",   "\"\xF5\x80\x80\x80\"", "\"\xE2\x82\"", "\"\xF4\x90\x80\x80\"",
      "\"\xF0\x9F\x98\x80\"", "\"\xEF\xBF\xBF\"", "\"\x80\"",           "\"a\tb\"",      "\"a\nb\"",
      "\"\x7F\"",          R"("\ud800")",        R"("\udc00")",          R"("\ud800\u0041")", R"("\ud800\udbff")",
      R"("\uDBFF\uDFFF")", R"("\x41")",          R"("\u12")",            R"("\u12G4")",   R"("\'")",
      R"("a\)",            "\"unterminated",
  };
  for (const auto& s : strings) {
    expectSameAsRecord(noteWith("\"title\": " + s));
    expectSameAsRecord(noteWith("\"extra\": {" + s + ": 1}"));
  }
}

TEST(NoteDecoder, LongNumbersReadAsTheTreeReaderReadsThem) {
  // Twenty significant digits and more, where a quick reading of doubles goes wrong.
  const char* numbers[] = {"0.30000000000000000000000000001", "0.1000000000000000055511151231257827021181583404541015625",
                           "3600.000000000000000000001",       "123456789.12345678901234567890",
                           "7.00000000000000000000000000000000000000000000000000000000000000000000000000001",
                           "0.30000000000000000000000000001e2", "2.2250738585072011e-308", "4.9406564584124654e-324",
                           "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715404589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685541e-200",
                           "-0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
                           "1.0000000000000000000000000001e-330",
                           // Exponents of twenty digits and more, and integers beyond 64 bits.
                           "-2e-456789012345678901234567890", "0e99999999999999999999", "1E+0000000000000000000000002",
                           "5e-00000000000000000000000000000000000000001", "123456789012345678901234567890",
                           "-98765432109876543210987654321098765432109876543210", "-2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324"};
  const std::string stored = *storedNote().fileText();
  const std::string durationAt = "\"duration\": 3600";
  const std::string startAt = "\"start\": 5.1";
  for (const char* number : numbers) {
    EXPECT_EQ(std::strtod(number, nullptr), Note::fromFileText(noteWith(std::string("\"duration\": ") + number))->duration)
        << number;
    std::string asStored = stored;
    asStored.replace(asStored.find(durationAt), durationAt.size(), std::string("\"duration\": ") + number);
    asStored.replace(asStored.find(startAt), startAt.size(), std::string("\"start\": ") + number);
    const std::string member = std::string("\"duration\": ") + number;
    const std::string segments = std::string("\"segments\": [{\"start\": ") + number + R"(, "source": "me", "text": "x"}])";
    // As the store writes it; in another layout; with an escaped key, which the quickest readers
    // leave; nested deeper than the tree of the first pass holds.
    for (const std::string& text : {asStored, noteWith(member + ",\n  " + segments),
                                    noteWith(member + ",\n  " + segments + R"(, "\u0074itle": "t")"),
                                    noteWith(member + ",\n  " + segments + ", \"extra\": " + std::string(505, '[') +
                                             std::string(505, ']'))}) {
      expectSameAsRecord(text);
      auto record = Note::fromFileText(text);
      auto fast = NoteDecoder::decode(text);
      ASSERT_TRUE(record.ok() && fast) << text;
      EXPECT_EQ(fast->duration, record->duration) << text;
      ASSERT_EQ(fast->segments.size(), record->segments.size());
      for (std::size_t i = 0; i < record->segments.size(); ++i)
        EXPECT_EQ(fast->segments[i].start, record->segments[i].start) << text;
    }
  }
}

TEST(NoteDecoder, AgreesOnDamagedCopies) {
  // Random byte edits of a valid file, in another layout and as the store writes it: whatever the
  // record decides, the fast decoder decides.
  const std::string bases[] = {noteWith(R"("extra": {"list": [1, 2.5, "x", true, null, {"k": "v"}]})"),
                               *storedNote().fileText()};
  const std::string alphabet = "{}[]:,\"\\/ 0123456789.eE+-tfnulrsaxu\x80\xC3\xA9\xED\xF0\n";
  std::mt19937 random(20251219);
  for (int round = 0; round < 6000; ++round) {
    std::string text = bases[round % 2];
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.erase(at, 1 + random() % 4); break;
        default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
      }
      if (text.empty()) text = "{";
    }
    expectSameAsRecord(text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace vuro
