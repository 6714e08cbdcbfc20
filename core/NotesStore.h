#pragma once
#include <optional>
#include <vector>

#include "core/ListChange.h"
#include "core/Note.h"
#include "core/Signal.h"

namespace vuro {

// All notes in memory; the folder is read once by load(), every save writes one note file whole.
class NotesStore {
 public:
  NotesStore() = default;
  // The store of the program's Services (main thread only).
  static NotesStore& shared();

  // Reads the notes folder, replacing what the store held.
  void load();

  const std::vector<Note>& notes() const { return m_notes; }
  // The first stored note with that identifier.
  const Note* note(const Uuid& id) const;
  // A note equal to the stored one writes nothing; a new one goes to the front.
  void save(Note note);
  // Removes every stored note with the identifier, and the file named after it.
  void deleteNote(const Uuid& id);

  Signal<ListChange> changed;

 private:
  std::vector<Note> m_notes;
};

}  // namespace vuro
