#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "core/ListChange.h"
#include "core/Note.h"
#include "core/Signal.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// All notes in memory; the folder is read once by load(), every save writes one note file whole.
class NotesStore {
 public:
  NotesStore();
  // Writes what saveInBackground() left unwritten.
  ~NotesStore();
  NotesStore(const NotesStore&) = delete;
  NotesStore& operator=(const NotesStore&) = delete;
  // The store of the program's Services (main thread only).
  static NotesStore& shared();

  // Reads the notes folder, replacing what the store held.
  void load();
  // The same, the files decoded on `workers` and this thread together; returns when all are in.
  void load(WorkerPool& workers);

  const std::vector<Note>& notes() const { return m_notes; }
  // The first stored note with that identifier.
  const Note* note(const Uuid& id) const;
  // A note equal to the stored one writes nothing; a new one goes to the front.
  void save(Note note);
  // Like save(), but the file is written on `workers`: the store and its signal change now,
  // the file soon after. A note's writes land in order, the last one winning; a later save()
  // or deleteNote() of the note supersedes the ones still waiting.
  void saveInBackground(Note note, WorkerPool& workers);
  // Waits until every background write has landed (any thread but the writing one).
  void flush();
  // Removes every stored note with the identifier, and the file named after it.
  void deleteNote(const Uuid& id);

  Signal<ListChange> changed;

  struct Writer;

 private:
  // Updates the list and tells the observers; false when the note was stored unchanged.
  bool store(Note note);

  std::vector<Note> m_notes;
  std::shared_ptr<Writer> m_writer;  // shared with the write jobs in flight
};

}  // namespace vuro
