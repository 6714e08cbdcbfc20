#pragma once
#include <optional>
#include <vector>

#include "core/ListChange.h"
#include "core/Note.h"
#include "core/Signal.h"

namespace vuro {

// All notes in memory; the folder is read once, every save writes one note file whole.
class NotesStore {
 public:
  NotesStore();
  // The application's one store (main thread only).
  static NotesStore& shared();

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
