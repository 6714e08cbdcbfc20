#include "core/Note.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>

#include "core/Config.h"
#include "core/Files.h"
#include "core/JsonFields.h"
#include "core/Unicode.h"

namespace vuro {
namespace {

std::int64_t wholeSeconds(double seconds) { return json::toInt64(seconds).value_or(0); }

}  // namespace

std::string rawValue(Note::Source source) { return source == Note::Source::me ? "me" : "them"; }

std::optional<Note::Source> noteSourceFromRaw(std::string_view raw) {
  if (raw == "me") return Note::Source::me;
  if (raw == "them") return Note::Source::them;
  return std::nullopt;
}

bool Note::Segment::operator==(const Segment& other) const {
  return start == other.start && source == other.source && unicode::canonicallyEqual(text, other.text);
}

Json Note::Segment::toJson() const {
  Json o = Json::object();
  o["start"] = start;
  o["source"] = rawValue(source);
  o["text"] = text;
  return o;
}

Result<Note::Segment> Note::Segment::fromJson(const Json& o) {
  if (!o.is_object()) return Failure::system("A segment is not a JSON object");
  auto start = json::requireNumber(o, "start");
  if (!start) return start.failure();
  auto source = json::requireString(o, "source");
  if (!source) return source.failure();
  auto parsedSource = noteSourceFromRaw(*source);
  if (!parsedSource) return Failure::system("The value of \"source\" is neither \"me\" nor \"them\"");
  auto text = json::requireString(o, "text");
  if (!text) return text.failure();
  return Segment{*start, *parsedSource, std::move(*text)};
}

bool Note::Exchange::operator==(const Exchange& other) const {
  return id == other.id && unicode::canonicallyEqual(question, other.question) &&
         unicode::canonicallyEqual(answer, other.answer);
}

Json Note::Exchange::toJson() const {
  Json o = Json::object();
  o["id"] = id.text();
  o["question"] = question;
  o["answer"] = answer;
  return o;
}

Result<Note::Exchange> Note::Exchange::fromJson(const Json& o) {
  if (!o.is_object()) return Failure::system("An exchange is not a JSON object");
  auto id = json::requireId(o, "id");
  if (!id) return id.failure();
  auto question = json::requireString(o, "question");
  if (!question) return question.failure();
  auto answer = json::requireString(o, "answer");
  if (!answer) return answer.failure();
  return Exchange{*id, std::move(*question), std::move(*answer)};
}

bool Note::operator==(const Note& other) const {
  return id == other.id && unicode::canonicallyEqual(title, other.title) && created == other.created &&
         duration == other.duration && unicode::canonicallyEqual(thoughts, other.thoughts) &&
         segments == other.segments && unicode::canonicallyEqual(summary, other.summary) &&
         exchanges == other.exchanges;
}

std::string Note::displayTitle() const { return unicode::isBlankText(title) ? "New note" : title; }

std::string Note::clock(double seconds) {
  std::int64_t s = wholeSeconds(seconds);
  if (s < 0) return "-" + clock(-static_cast<double>(s));
  char buffer[64];
  if (s < 3600)
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, s / 3600, (s / 60) % 60, s % 60);
  return buffer;
}

std::string Note::length(double seconds) {
  if (seconds < 60) return std::to_string(wholeSeconds(seconds)) + " s";
  std::int64_t m = json::toInt64(std::round(seconds / 60)).value_or(0);
  if (m > 59) return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
  return std::to_string(m) + " min";
}

std::string Note::transcriptText() const {
  std::set<Source> sources;
  for (const auto& s : segments) sources.insert(s.source);
  const bool both = sources.size() == 2;
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto& s = segments[i];
    if (i > 0) out.push_back('\n');
    out += "[" + clock(s.start) + "]";
    if (both) out += s.source == Source::me ? " Me:" : " Them:";
    out += " " + s.text;
  }
  return out;
}

Json Note::toJson() const {
  Json o = Json::object();
  o["id"] = id.text();
  o["title"] = title;
  o["created"] = created.secondsSinceReference;
  o["duration"] = duration;
  o["thoughts"] = thoughts;
  Json segs = Json::array();
  for (const auto& s : segments) segs.push_back(s.toJson());
  o["segments"] = std::move(segs);
  o["summary"] = summary;
  Json ex = Json::array();
  for (const auto& e : exchanges) ex.push_back(e.toJson());
  o["exchanges"] = std::move(ex);
  return o;
}

Result<Note> Note::fromJson(const Json& o) {
  if (!o.is_object()) return Failure::system("A note is not a JSON object");
  auto id = json::requireId(o, "id");
  if (!id) return id.failure();
  auto title = json::requireString(o, "title");
  if (!title) return title.failure();
  auto created = json::requireNumber(o, "created");
  if (!created) return created.failure();
  auto duration = json::requireNumber(o, "duration");
  if (!duration) return duration.failure();
  auto thoughts = json::requireString(o, "thoughts");
  if (!thoughts) return thoughts.failure();
  auto segments = json::requireList<Segment>(o, "segments");
  if (!segments) return segments.failure();
  auto summary = json::requireString(o, "summary");
  if (!summary) return summary.failure();
  auto exchanges = json::requireList<Exchange>(o, "exchanges");
  if (!exchanges) return exchanges.failure();
  Note n;
  n.id = *id;
  n.title = std::move(*title);
  n.created = Date{*created};
  n.duration = *duration;
  n.thoughts = std::move(*thoughts);
  n.segments = std::move(*segments);
  n.summary = std::move(*summary);
  n.exchanges = std::move(*exchanges);
  return n;
}

Result<std::string> Note::fileText() const { return json::write(toJson(), {.pretty = true, .escapeSlash = true}); }

Result<Note> Note::fromFileText(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return parsed.failure();
  return fromJson(*parsed);
}

std::filesystem::path Note::folder() { return Config::directory() / "Notes"; }

std::filesystem::path Note::fileFor(const Uuid& id) { return folder() / (id.text() + ".json"); }

Result<Note> Note::readFile(const std::filesystem::path& file) {
  // A link in the notes folder could hand out any file the user can read: never followed.
  auto text = files::readRegularFile(file, kMaxFileBytes, files::Links::refuse);
  if (!text) return text.failure();
  return fromFileText(*text);
}

std::vector<Note> Note::readAll() {
  std::vector<Note> notes;
  // Sorted by name so that notes with equal creation times come in the same order every time;
  // a folder that cannot be read gives what could be listed, and a file that cannot, nothing.
  for (const auto& path : files::listFolder(folder(), ".json")) {
    auto note = readFile(path);
    if (note) notes.push_back(std::move(*note));
  }
  std::stable_sort(notes.begin(), notes.end(),
                   [](const Note& a, const Note& b) { return a.created > b.created; });
  return notes;
}

}  // namespace vuro
