#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/Date.h"
#include "core/Note.h"
#include "core/Uuid.h"

namespace vuro {

struct NoteView;

// A note as the notes list holds it: everything but the transcript's segments, which are
// nearly all of a note's size. A type of its own, so that no code can take an entry's missing
// segments for an empty transcript: the whole note comes from NotesStore::note().
struct NoteEntry {
  Uuid id;
  std::string title;
  Date created;
  double duration = 0;
  std::string thoughts;
  std::string summary;
  std::vector<Note::Exchange> exchanges;
  // How many segments the whole note has; 0 means its transcript is empty.
  std::size_t segmentCount = 0;

  static NoteEntry of(const Note& note);
  static NoteEntry of(const NoteView& note);
  // Texts compare under canonical equivalence, as Note's do.
  bool operator==(const NoteEntry& other) const;
  std::string displayTitle() const;
};

}  // namespace vuro
