#include "notes/NoteAI.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/Unicode.h"
#include "core/async/Current.h"
#include "core/async/OnWorker.h"

namespace vuro {

const std::string& NoteAI::missedQuestion() {
  static const std::string question = "What did I miss?";
  return question;
}

Json NoteAI::material(const Note& note) { return {{"my_notes", note.thoughts}, {"transcript", note.transcriptText()}}; }

std::string NoteAI::dateText(Date created) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMMd"), status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format.format(created.secondsSince1970() * 1000.0, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

std::int64_t NoteAI::elapsedSeconds(double at) {
  if (std::isnan(at)) return 0;
  double whole = std::trunc(at);
  // 2^63 is exact as a double; anything at or past it does not fit.
  if (whole >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (whole < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

namespace {

const Note& fieldsOf(const Note& note) { return note; }
const NoteEntry& fieldsOf(const NotesStore::Shelved& note) { return note.entry; }

std::string transcriptOf(const Note& note, long long) { return note.transcriptText(); }
// Read only when it could fit: a transcript is never empty when there are segments, so it
// needs at least two characters of budget left.
std::string transcriptOf(const NotesStore::Shelved& note, long long remaining) {
  if (note.entry.segmentCount == 0 || remaining <= 1) return {};
  auto whole = note.read();
  return whole ? whole->transcriptText() : std::string();
}

template <typename Item>
std::vector<Json> within(const std::vector<Item>& notes) {
  // Signed: the fields alone may use up the budget and more.
  auto remaining = static_cast<long long>(NoteAI::kBudget);
  std::vector<Json> list;
  list.reserve(notes.size());
  for (const auto& item : notes) {
    const auto& note = fieldsOf(item);
    std::string title = note.displayTitle();
    std::string date = NoteAI::dateText(note.created);
    remaining -= static_cast<long long>(unicode::graphemeCount(title) + unicode::graphemeCount(date) +
                                        unicode::graphemeCount(note.summary) + unicode::graphemeCount(note.thoughts));
    Json object = {{"title", title}, {"date", date}, {"summary", note.summary}, {"my_notes", note.thoughts}};
    std::string transcript = transcriptOf(item, remaining);
    if (!transcript.empty()) {
      auto count = static_cast<long long>(unicode::graphemeCount(transcript));
      if (count < remaining) {
        object["transcript"] = std::move(transcript);
        remaining -= count;
      }
    }
    list.push_back(std::move(object));
  }
  return list;
}

}  // namespace

std::vector<Json> NoteAI::acrossNotes(const std::vector<Note>& notes) { return within(notes); }

std::vector<Json> NoteAI::acrossNotes(const std::vector<NotesStore::Shelved>& notes) { return within(notes); }

Task<Result<ServerClient::Summary>> NoteAI::summarize(WorkerPool& pool, ClientFactory clients, Note note,
                                                      Config config) {
  std::stop_token stop = co_await currentStopToken();
  auto job = onWorker(pool, [clients = std::move(clients), note = std::move(note),
                             vocabulary = std::move(config.vocabulary), stop] {
    return clients().noteSummary(material(note), vocabulary, stop);
  });
  co_return co_await std::move(job);
}

Task<Result<std::string>> NoteAI::ask(WorkerPool& pool, ClientFactory clients, std::string question, Note note,
                                      double at, Config config) {
  std::stop_token stop = co_await currentStopToken();
  bool missed = question == missedQuestion();
  auto job = onWorker(pool, [clients = std::move(clients), question = std::move(question), note = std::move(note),
                             elapsed = elapsedSeconds(at), missed, vocabulary = std::move(config.vocabulary), stop] {
    return clients().noteAnswer(question, material(note), elapsed, missed, vocabulary, stop);
  });
  co_return co_await std::move(job);
}

Task<Result<std::string>> NoteAI::askAcrossNotes(WorkerPool& pool, ClientFactory clients, std::string question,
                                                 std::vector<NotesStore::Shelved> notes, Config config) {
  std::stop_token stop = co_await currentStopToken();
  // Reading and counting a long library's transcripts stays off the caller's thread.
  auto job = onWorker(pool, [clients = std::move(clients), question = std::move(question), notes = std::move(notes),
                             vocabulary = std::move(config.vocabulary), stop] {
    return clients().notesAnswer(question, acrossNotes(notes), vocabulary, stop);
  });
  co_return co_await std::move(job);
}

}  // namespace vuro
