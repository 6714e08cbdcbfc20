// The three note tools of the notes server and "tools/call".
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <memory>
#include <set>

#include <sys/stat.h>

#include "core/Files.h"
#include "core/Unicode.h"
#include "mcp/MCPServer.h"
#include "mcp/NoteFolder.h"
#include "mcp/PhraseSearch.h"

namespace vuro {
namespace {

constexpr std::size_t kPageCharacters = 40000;
constexpr std::size_t kSnippetsPerNote = 3;

// A number with an exact 64-bit integer value, else the default.
std::int64_t integerArgument(const Json& arguments, const char* key, std::int64_t fallback) {
  auto it = arguments.find(key);
  if (it == arguments.end()) return fallback;
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(u)
                                                                                     : fallback;
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    double d = it->get<double>();
    auto i = json::toInt64(d);
    return i && static_cast<double>(*i) == d ? *i : fallback;
  }
  return fallback;
}

std::string textArgument(const Json& arguments, const char* key) {
  auto it = arguments.find(key);
  return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string speaker(Note::Source source) { return source == Note::Source::me ? "Me" : "Them"; }

double startOf(const NoteView::Segment& segment) { return segment.seconds(); }

template <class S>
std::string linePrefix(const S& segment) {
  return "[" + Note::clock(startOf(segment)) + "] " + speaker(segment.source) + ": ";
}

// The fields of a heading, copied out of a note read in place.
Note headOf(const NoteView& note) {
  Note head;
  head.id = note.id;
  head.title = std::string(note.title);
  head.created = note.created;
  head.duration = note.duration;
  return head;
}

std::size_t characters(std::string_view text) { return unicode::graphemeCount(text); }

std::size_t atLeastOne(std::int64_t limit) { return static_cast<std::size_t>(std::max<std::int64_t>(limit, 1)); }

std::string noneWhenBlank(std::string_view text) { return unicode::isBlankText(text) ? "(none)" : std::string(text); }

// Bytes of the line break at i (the breaks of Lines), 0 when none stands there.
std::size_t breakAt(std::string_view text, std::size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
    return 3;
  return 0;
}

// The first of Lines::nonEmpty(text), without cutting the rest of a long text into lines.
std::optional<std::string_view> firstLine(std::string_view text) {
  std::size_t i = 0;
  for (std::size_t b; i < text.size() && (b = breakAt(text, i)) != 0;) i += b;
  if (i == text.size()) return std::nullopt;
  std::size_t end = i;
  while (end < text.size() && breakAt(text, end) == 0) ++end;
  return text.substr(i, end - i);
}

Json toolResult(const Json& id, std::string text, bool isError) {
  return Json{{"jsonrpc", "2.0"},
              {"id", id},
              {"result", {{"content", Json::array({{{"type", "text"}, {"text", std::move(text)}}})}, {"isError", isError}}}};
}

// Cuts a transcript into parts one line at a time, as pages() does, and keeps only the part asked
// for, so that the lines of a long transcript are never all held at once.
class PartOfTranscript {
 public:
  explicit PartOfTranscript(std::int64_t part) : m_part(part) {}
  void add(const NoteView::Segment& segment) {
    m_line = linePrefix(segment);
    m_line += segment.text;
    const std::size_t length = characters(m_line);
    if (m_count == 0 || m_size + length > kPageCharacters) {
      ++m_count;
      m_size = 0;
    } else if (m_count == m_part) {
      m_page.push_back('\n');
    }
    if (m_count == m_part) m_page += m_line;
    m_size += length + 1;
  }
  void restart() { *this = PartOfTranscript(m_part); }
  std::int64_t count() const { return m_count; }
  const std::string& page() const { return m_page; }

 private:
  std::int64_t m_part;
  std::int64_t m_count = 0;
  std::size_t m_size = 0;
  std::string m_line;
  std::string m_page;
};

// What a search found in the segments of a note read in pieces, before the rest of it is known.
struct TranscriptHits {
  std::size_t matches = 0;
  Json snippets = Json::array();  // the first ones, up to kSnippetsPerNote
};

// What a search keeps of a matching note: enough for its heading, not the whole note.
struct Found {
  Note head;  // without segments, summary, thoughts or exchanges
  std::size_t matches = 0;
  Json snippets = Json::array();
};

}  // namespace

Json MCPServer::call(const Json& id, const Json& params) {
  auto n = params.find("name");
  const std::string name = n != params.end() && n->is_string() ? n->get<std::string>() : std::string();
  auto a = params.find("arguments");
  const Json arguments = a != params.end() && a->is_object() ? *a : Json::object();
  try {
    if (name == "list_notes") return toolResult(id, json(listNotes(integerArgument(arguments, "limit", 20))), false);
    if (name == "search_notes")
      return toolResult(id, json(searchNotes(textArgument(arguments, "query"), integerArgument(arguments, "limit", 10))),
                        false);
    if (name == "get_note")
      return toolResult(id, getNote(textArgument(arguments, "id"), integerArgument(arguments, "part", 1)), false);
  } catch (const Refusal& refusal) {
    return toolResult(id, refusal.message, true);
  } catch (const std::exception& e) {
    return toolResult(id, e.what(), true);
  }
  return failure(id, -32602, "Unknown tool: " + name);
}

Json MCPServer::listNotes(std::int64_t limit) {
  struct Entry {
    bool present = false;
    Note head;
    std::optional<std::string> summary;
  };
  auto files = NoteFolder::files();
  std::vector<Entry> entries(files.size());
  NoteFolder::forEach(files, [&](std::size_t i, const NoteView& note) {
    Entry& e = entries[i];
    if (auto line = firstLine(note.summary)) e.summary = std::string(*line);
    e.head = headOf(note);
    e.present = true;
  });
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].present) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return NoteFolder::newerFirst(entries[x].head.created, x, entries[y].head.created, y);
  });
  Json notes = Json::array();
  for (std::size_t k = 0; k < order.size() && k < atLeastOne(limit); ++k) {
    const Entry& e = entries[order[k]];
    Json h = heading(e.head);
    if (e.summary) h["summary"] = *e.summary;
    notes.push_back(std::move(h));
  }
  return Json{{"total", order.size()}, {"notes", std::move(notes)}};
}

Json MCPServer::searchNotes(const std::string& query, std::int64_t limit) {
  const std::string q = unicode::trimmed(query);
  if (q.empty()) throw Refusal{"search_notes needs a query."};
  const PhraseSearch search(q);
  auto files = NoteFolder::files();
  const std::size_t wanted = atLeastOne(limit);
  // Only the newest matching notes are answered in full; of the others it is enough to know
  // that they match. Which are the newest is known at the end, so every note that is among the
  // newest matching ones seen so far is counted in full.
  struct Rank {
    Date created;
    std::size_t index;
    bool operator<(const Rank& other) const {
      return NoteFolder::newerFirst(created, index, other.created, other.index);
    }
  };
  std::mutex lock;
  std::set<Rank> newest;
  std::atomic<std::size_t> total{0};
  std::vector<std::optional<Found>> found(files.size());
  // Notes read in pieces: every match of their segments is counted as they pass.
  std::vector<std::unique_ptr<TranscriptHits>> pieces(files.size());
  NoteFolder::Transcript transcript;
  transcript.segment = [&](std::size_t i, const NoteView::Segment& s) {
    if (!pieces[i]) pieces[i] = std::make_unique<TranscriptHits>();
    TranscriptHits& hits = *pieces[i];
    std::vector<PhraseSearch::Range> ranges;
    hits.matches += search.count(s.text, kSnippetsPerNote - hits.snippets.size(), ranges);
    for (const auto& r : ranges)
      hits.snippets.push_back({{"in", "transcript"}, {"text", linePrefix(s) + PhraseSearch::snippet(s.text, r)}});
  };
  transcript.restart = [&](std::size_t i) { pieces[i].reset(); };
  NoteFolder::forEach(
      files,
      [&](std::size_t i, const NoteView& note) {
        const std::unique_ptr<TranscriptHits> inPieces = std::move(pieces[i]);
        auto matches = [&](std::string_view text) { return search.occurs(text); };
        bool any = matches(note.title) || matches(note.summary) || matches(note.thoughts) ||
                   (inPieces && inPieces->matches != 0) ||
                   std::any_of(note.segments.begin(), note.segments.end(),
                               [&](const NoteView::Segment& s) { return matches(s.text); });
        if (!any) return;
        total.fetch_add(1, std::memory_order_relaxed);
        {
          std::lock_guard<std::mutex> hold(lock);
          const Rank rank{note.created, i};
          if (newest.size() == wanted && !(rank < *newest.rbegin())) return;
          newest.insert(rank);
          if (newest.size() > wanted) newest.erase(std::prev(newest.end()));
        }
        Found f;
        std::vector<PhraseSearch::Range> ranges;
        auto field = [&](const char* label, std::string_view text, const NoteView::Segment* segment) {
          // Only the snippets still wanted are kept of a text's matches; the others are counted.
          f.matches += search.count(text, kSnippetsPerNote - f.snippets.size(), ranges);
          for (const auto& r : ranges) {
            std::string snippet = PhraseSearch::snippet(text, r);
            f.snippets.push_back({{"in", label}, {"text", segment ? linePrefix(*segment) + snippet : snippet}});
          }
        };
        field("title", note.title, nullptr);
        field("summary", note.summary, nullptr);
        field("owner's notes", note.thoughts, nullptr);
        for (const auto& s : note.segments) field("transcript", s.text, &s);
        if (inPieces) {
          f.matches += inPieces->matches;
          for (auto& snippet : inPieces->snippets)
            if (f.snippets.size() < kSnippetsPerNote) f.snippets.push_back(std::move(snippet));
        }
        f.head = headOf(note);
        found[i] = std::move(f);
      },
      [&](std::string_view bytes) { return search.mayOccurInFile(bytes); }, NoteFolder::kMemoryBudget, transcript);
  Json notes = Json::array();
  for (const Rank& rank : newest) {
    Found& f = *found[rank.index];
    Json h = heading(f.head);
    h["matches"] = f.matches;
    h["snippets"] = std::move(f.snippets);
    notes.push_back(std::move(h));
  }
  return Json{{"query", q}, {"total", total.load()}, {"notes", std::move(notes)}};
}

std::string MCPServer::getNote(const std::string& id, std::int64_t part) {
  const std::string t = unicode::trimmed(id);
  const Refusal missing{"No note with id \"" + t + "\". Find the id with list_notes or search_notes."};
  // Only a parsed identifier names a file: the client's text never becomes part of a path.
  auto uuid = Uuid::parse(t);
  if (!uuid) throw missing;
  // Only the part asked for is put together, from a note read in place, or in pieces when its
  // file is too large to hold whole: a long transcript costs one part, not several copies of it.
  const auto file = Note::fileFor(*uuid);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) throw missing;
  PartOfTranscript lines(part);
  std::string buffer;
  Note rest;
  NoteView note;
  bool whole = static_cast<std::uint64_t>(st.st_size) <= NoteFolder::wholeFileBytes();
  if (!whole) {
    NoteDecoder::Transcript transcript{[&](const NoteView::Segment& s) { lines.add(s); }, [&] { lines.restart(); }};
    const auto read = NoteDecoder::readInPieces(file, rest, transcript);
    if (read == NoteDecoder::Pieces::none) throw missing;
    // A text too long to be held in pieces: the file is read whole after all.
    whole = read == NoteDecoder::Pieces::tooLong;
    if (!whole) note = NoteFolder::viewOf(rest);
  }
  if (whole) {
    lines.restart();
    auto bytes = NoteDecoder::readPadded(file, buffer);
    if (!bytes || !NoteDecoder::decodePaddedView(*bytes, note)) throw missing;
    for (const auto& s : note.segments) lines.add(s);
  }

  const std::int64_t count = lines.count();
  const std::int64_t highest = std::max<std::int64_t>(count, 1);
  if (part < 1 || part > highest)
    throw Refusal{"This transcript has " + std::to_string(count) + " parts; ask for part 1 to " + std::to_string(highest) +
                  "."};

  const std::string title = unicode::isBlankText(note.title) ? "New note" : std::string(note.title);
  std::string out;
  if (part == 1) {
    std::string questions;
    for (const auto& e : note.exchanges) {
      if (!questions.empty()) questions += "\n\n";
      questions += "Q: ";
      questions += e.question;
      questions += "\nA: ";
      questions += e.answer;
    }
    if (note.exchanges.empty()) questions = "(none)";
    out = "# " + title + "\nDate: " + localDate(note.created) + "\nLength: " + Note::length(note.duration) +
          "\nID: " + note.id.text() + "\n\n## Summary by Claude\n" + noneWhenBlank(note.summary) +
          "\n\n## The owner's typed notes\n" + noneWhenBlank(note.thoughts) + "\n\n## Questions and answers\n" +
          questions + "\n\n## Transcript (Me is the owner, Them is the other people on the call)\n";
  } else {
    out = "# " + title + ", transcript part " + std::to_string(part) + " of " + std::to_string(count) + "\n\n";
  }
  out += count == 0 ? std::string("(nothing recorded)") : lines.page();
  if (part < count)
    out += "\n\n(Transcript part " + std::to_string(part) + " of " + std::to_string(count) + ". Call get_note with part " +
           std::to_string(part + 1) + " to read on.)";
  return out;
}

Json MCPServer::heading(const Note& note) {
  return Json{{"id", note.id.text()},
              {"title", note.displayTitle()},
              {"date", localDate(note.created)},
              {"length", Note::length(note.duration)}};
}

std::string MCPServer::localDate(Date date) {
  // Whole seconds, rounded down; years outside 1...9999 are held at the ends.
  double seconds = std::floor(date.secondsSince1970());
  seconds = std::clamp(seconds, -62135596800.0, 253402300799.0);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) gmtime_r(&t, &local);
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string out(buffer, static_cast<std::size_t>(std::max(n, 0)));
  long offset = local.tm_gmtoff / 60;
  if (offset == 0) return out + "Z";
  std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return out + buffer;
}

std::vector<std::string> MCPServer::pages(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::size_t size = 0;
  for (const auto& line : lines) {
    std::size_t length = characters(line);
    if (out.empty() || size + length > kPageCharacters) {
      out.emplace_back();
      size = 0;
    } else {
      out.back().push_back('\n');
    }
    out.back() += line;
    size += length + 1;
  }
  return out;
}

std::string MCPServer::json(const Json& value) {
  auto text = json::write(value, {.pretty = true});
  return text ? std::move(*text) : std::string("{}");
}

}  // namespace vuro
