#include "bench/crash/Versions.h"

#include <charconv>
#include <cstdio>

namespace vuro::crash {
namespace {

std::optional<std::uint64_t> numberAfter(std::string_view text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  text.remove_prefix(prefix.size());
  std::uint64_t n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// A sentence of about 140 bytes with a slash and some non-ASCII text, as transcripts have.
std::string sentence(std::uint64_t a, std::uint64_t b) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer,
                "Segment %llu of v%llu: we moved the review to 3/4 at the café, and Zoë will send "
                "the notes \xe2\x80\x94 \"quoted\" words included.",
                static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
  return buffer;
}

std::size_t segmentsOf(Kind kind, std::uint64_t n) {
  switch (kind) {
    case Kind::noteSmall: return 12;
    case Kind::noteLarge: return 14000;  // about 3 MB on disk
    case Kind::noteLive: return 1000 + n % 1000;  // grows a segment a save, as a recording does
    default: return 0;
  }
}

}  // namespace

const std::vector<Kind>& allKinds() {
  static const std::vector<Kind> kinds{Kind::noteSmall, Kind::noteLarge, Kind::noteLive, Kind::historyAppend,
                                       Kind::historyRewrite, Kind::config, Kind::account, Kind::log};
  return kinds;
}

std::string_view nameOf(Kind kind) {
  switch (kind) {
    case Kind::noteSmall: return "note-small";
    case Kind::noteLarge: return "note-large";
    case Kind::noteLive: return "note-live";
    case Kind::historyAppend: return "history-append";
    case Kind::historyRewrite: return "history-rewrite";
    case Kind::config: return "config";
    case Kind::account: return "account";
    case Kind::log: return "log";
  }
  return "?";
}

std::optional<Kind> kindNamed(std::string_view name) {
  for (Kind k : allKinds())
    if (nameOf(k) == name) return k;
  return std::nullopt;
}

bool isNote(Kind kind) { return kind == Kind::noteSmall || kind == Kind::noteLarge || kind == Kind::noteLive; }

bool isHistory(Kind kind) { return kind == Kind::historyAppend || kind == Kind::historyRewrite; }

Uuid noteId(Kind kind) {
  char text[64];
  std::snprintf(text, sizeof text, "0C4A5E00-0000-4000-8000-%012d", static_cast<int>(kind));
  return *Uuid::parse(text);
}

Note noteVersion(Kind kind, std::uint64_t n) {
  Note note;
  note.id = noteId(kind);
  note.title = "Probe v" + std::to_string(n);
  note.created = Date{800000000.0};
  note.duration = static_cast<double>(n) * 0.5;
  note.thoughts = "Typed beside the transcript, v" + std::to_string(n) + ".";
  note.summary = kind == Kind::noteLive ? "" : "A summary of v" + std::to_string(n) + ".";
  const std::size_t count = segmentsOf(kind, n);
  note.segments.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // A live note's earlier segments stay as they were; the others change whole.
    const std::uint64_t of = kind == Kind::noteLive ? 0 : n;
    note.segments.push_back({static_cast<double>(i) * 1.25, i % 3 ? Note::Source::me : Note::Source::them,
                             sentence(i, of)});
  }
  Note::Exchange exchange;
  exchange.id = *Uuid::parse("0C4A5E00-0000-4000-8000-EEEEEEEEEEEE");
  exchange.question = "What was decided?";
  exchange.answer = "The review moved, v" + std::to_string(n) + ".";
  note.exchanges.push_back(exchange);
  return note;
}

std::optional<std::uint64_t> versionOfNote(const Note& note) { return numberAfter(note.title, "Probe v"); }

Dictation historyEntry(std::uint64_t index) {
  Dictation d;
  char id[64];
  std::snprintf(id, sizeof id, "0C4A5E00-0000-4000-8000-%012llu", static_cast<unsigned long long>(index % 1000000000000ull));
  d.id = *Uuid::parse(id);
  d.date = Date{700000000.0 + static_cast<double>(index)};
  d.appName = "Probe";
  d.raw = "entry " + std::to_string(index) + " as heard, with the words the recognizer gave us";
  d.text = sentence(index, index);
  d.seconds = static_cast<double>(index % 60) + 0.5;
  return d;
}

std::optional<std::uint64_t> indexOfEntry(const Dictation& entry) {
  const std::string raw = entry.raw;
  auto space = raw.find(' ', 6);
  if (space == std::string::npos) return std::nullopt;
  return numberAfter(std::string_view(raw).substr(0, space), "entry ");
}

bool sameEntry(const Dictation& a, const Dictation& b) { return a.toJson() == b.toJson(); }

Config configVersion(std::uint64_t n) {
  Config c;
  c.vocabulary = {"v" + std::to_string(n), "Vuro", "pocketsphinx", "Zoë", "standup/retro"};
  c.cleanup = n % 2 == 0;
  c.keepHistory = n % 3 != 0;
  c.locale = n % 5 == 0 ? "bg-BG" : "en-US";
  return c;
}

std::optional<std::uint64_t> versionOfConfig(const Config& config) {
  if (config.vocabulary.empty()) return std::nullopt;
  return numberAfter(config.vocabulary.front(), "v");
}

AccountFile accountVersion(std::uint64_t n) {
  // As long as the service's tokens are.
  std::string token = "tok" + std::to_string(n) + "-";
  while (token.size() < 64) token += "abcdef0123456789";
  return AccountFile{token, "probe@example.com"};
}

std::optional<std::uint64_t> versionOfAccount(const AccountFile& account) {
  auto dash = account.token.find('-');
  if (dash == std::string::npos) return std::nullopt;
  return numberAfter(std::string_view(account.token).substr(0, dash), "tok");
}

std::string logMessage(std::uint64_t n) { return "probe line " + std::to_string(n); }

std::optional<std::uint64_t> versionOfLogLine(std::string_view line) {
  // "2026-01-05T09:30:12Z " and the message.
  if (line.size() < 21 || line[19] != 'Z' || line[20] != ' ') return std::nullopt;
  return numberAfter(line.substr(21), "probe line ");
}

}  // namespace vuro::crash
