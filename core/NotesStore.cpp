#include "core/NotesStore.h"

#include <unistd.h>

#include <algorithm>

#include "core/Services.h"
#include "core/Storage.h"

namespace vuro {

NotesStore& NotesStore::shared() { return Services::shared().notes(); }

void NotesStore::load() {
  m_notes = Note::readAll();
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

const Note* NotesStore::note(const Uuid& id) const {
  auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& n) { return n.id == id; });
  return it == m_notes.end() ? nullptr : &*it;
}

void NotesStore::save(Note note) {
  auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& n) { return n.id == note.id; });
  auto bytes = note.fileText();
  auto file = Note::fileFor(note.id);
  if (it != m_notes.end()) {
    if (*it == note) return;
    *it = std::move(note);
    changed.emit(ListChange{ListChange::Kind::changed, static_cast<std::size_t>(it - m_notes.begin()), 1});
  } else {
    m_notes.insert(m_notes.begin(), std::move(note));
    changed.emit(ListChange{ListChange::Kind::inserted, 0, 1});
  }
  if (bytes) Storage::write(*bytes, file);
}

void NotesStore::deleteNote(const Uuid& id) {
  for (std::size_t i = m_notes.size(); i-- > 0;) {
    if (m_notes[i].id != id) continue;
    m_notes.erase(m_notes.begin() + static_cast<std::ptrdiff_t>(i));
    changed.emit(ListChange{ListChange::Kind::removed, i, 1});
  }
  ::unlink(Note::fileFor(id).c_str());
}

}  // namespace vuro
