#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Json.h"
#include "core/Note.h"
#include "core/NotesStore.h"
#include "core/Result.h"
#include "core/ServerClient.h"
#include "core/async/Task.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// The service's three note requests: a title and summary, a question about one note, a
// question across all notes. No state; each call makes one request on a worker with a
// client made afresh by `clients` (the services' ServiceClients), and resumes on the
// caller's executor.
class NoteAI {
 public:
  using ClientFactory = std::function<ServerClient()>;

  static constexpr std::size_t kBudget = 380000;  // user-perceived characters
  static const std::string& missedQuestion();     // "What did I miss?"

  static Task<Result<ServerClient::Summary>> summarize(WorkerPool& pool, ClientFactory clients, Note note,
                                                       Config config);
  // `at`: seconds on the note's timeline the question refers to.
  static Task<Result<std::string>> ask(WorkerPool& pool, ClientFactory clients, std::string question, Note note,
                                       double at, Config config);
  // The transcripts are read on the worker, and only while the budget can still take one.
  static Task<Result<std::string>> askAcrossNotes(WorkerPool& pool, ClientFactory clients, std::string question,
                                                  std::vector<NotesStore::Shelved> notes, Config config);

  // The "note" object of a summary or a question.
  static Json material(const Note& note);
  // The "notes" list of a question across notes, within the budget.
  static std::vector<Json> acrossNotes(const std::vector<Note>& notes);
  // The same list from the store's shelf (blocking: the notes left out of memory are read).
  static std::vector<Json> acrossNotes(const std::vector<NotesStore::Shelved>& notes);
  // The note's creation day in the user's locale and time zone ("Jan 5, 2026").
  static std::string dateText(Date created);
  // Whole seconds toward zero; 0 for what is not a number, the nearest end past the range.
  static std::int64_t elapsedSeconds(double at);
};

}  // namespace vuro
