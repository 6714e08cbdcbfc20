#include "core/NoteEntry.h"

#include "core/NoteDecoder.h"
#include "core/Unicode.h"

namespace vuro {

NoteEntry NoteEntry::of(const Note& note) {
  return NoteEntry{note.id,      note.title,     note.created,         note.duration,
                   note.thoughts, note.summary, note.exchanges, note.segments.size()};
}

NoteEntry NoteEntry::of(const NoteView& note) {
  NoteEntry entry{note.id,
                  std::string(note.title),
                  note.created,
                  note.duration,
                  std::string(note.thoughts),
                  std::string(note.summary),
                  {},
                  note.segments.size()};
  entry.exchanges.reserve(note.exchanges.size());
  for (const auto& e : note.exchanges)
    entry.exchanges.push_back(Note::Exchange{e.id, std::string(e.question), std::string(e.answer)});
  return entry;
}

bool NoteEntry::operator==(const NoteEntry& other) const {
  return id == other.id && unicode::canonicallyEqual(title, other.title) && created == other.created &&
         duration == other.duration && unicode::canonicallyEqual(thoughts, other.thoughts) &&
         segmentCount == other.segmentCount && unicode::canonicallyEqual(summary, other.summary) &&
         exchanges == other.exchanges;
}

std::string NoteEntry::displayTitle() const { return unicode::isBlankText(title) ? "New note" : title; }

}  // namespace vuro
