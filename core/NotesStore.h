#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/ListChange.h"
#include "core/Note.h"
#include "core/NoteEntry.h"
#include "core/Signal.h"
#include "core/async/Executor.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// Every note's list entry in memory, the transcripts on disk: a whole note is read from its
// file when it is asked for and kept among a few recent ones. Every save writes one note file
// whole. Main thread only, but for the loads' and the writes' own work on the workers.
// A write the disk refuses leaves the note unsaved: the store keeps that version, writes it
// again at the next change and at its end, and tells the observers when a note's saved state
// changes (as a change of its row).
class NotesStore {
 public:
  // Whole notes kept besides the list: the open and the recording note, and the last few read.
  static constexpr std::size_t kWholeNotesKept = 8;

  struct Writer;
  struct Loading;

  // The executor carries the outcome of background writes to the observers; without one they
  // learn it at the next change.
  explicit NotesStore(Executor* executor = nullptr);
  // Writes what saveInBackground() left unwritten; a load still running publishes nothing.
  ~NotesStore();
  NotesStore(const NotesStore&) = delete;
  NotesStore& operator=(const NotesStore&) = delete;
  // The store of the program's Services (main thread only).
  static NotesStore& shared();

  // Reads the notes folder, replacing what the store held.
  void load();
  // The same, the files decoded on `workers` and this thread together; returns when all are in.
  void load(WorkerPool& workers);
  // The same on `workers` while this thread goes on; the list is published through `executor`
  // in one reset. Saves and deletes made meanwhile stand: a note saved before the publish
  // keeps its saved version (at the front, where a save puts it), a deleted one stays deleted.
  void loadInBackground(WorkerPool& workers, Executor& executor);
  // Whether a background load has yet to publish.
  bool loading() const { return m_loading != nullptr; }
  // Stops a background load: what it read is dropped and the list stays as it is.
  void cancelLoad();

  const std::vector<NoteEntry>& notes() const { return m_entries; }
  // The list entry of the first stored note with that identifier.
  const NoteEntry* entry(const Uuid& id) const;
  // The whole note, read from its file unless it is among the whole notes kept. The pointer
  // stays good until the next call that changes the store or reads a note. A note whose file
  // cannot be read any more leaves the list (announced as removed) and gives nullptr.
  const Note* note(const Uuid& id);
  // Like note(), without reading on this thread: a note not kept is read on `workers`, then
  // kept, and `ready` gets it from the executor; a kept one is handed over at once. Without an
  // executor, or when the pool takes no more jobs, it is read here. Changes made meanwhile win.
  void open(const Uuid& id, WorkerPool& workers, std::function<void(const Note*)> ready);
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
  // False while the note's file lacks a version that the disk refused.
  bool saved(const Uuid& id) const;

  // One note of a reading across all notes, made on this thread and read on any: the whole
  // note where the store holds it (its file may not have caught up), else the file to read.
  struct Shelved {
    NoteEntry entry;
    std::shared_ptr<const Note> whole;
    std::filesystem::path file;
    std::shared_ptr<Writer> writer;  // the writes that may not have landed yet
    // The whole note, from memory or from the file; none when the file cannot be read.
    std::optional<Note> read() const;
  };
  // Every listed note, in the list's order.
  std::vector<Shelved> shelf() const;

  Signal<ListChange> changed;

 private:
  // Updates the list and the whole notes and tells the observers; false when the note was
  // stored unchanged.
  bool store(Note note);
  void loadOn(WorkerPool* workers);  // none: this thread alone
  std::size_t indexOf(const Uuid& id) const;  // m_entries.size() when absent
  Note* kept(const Uuid& id) const;
  // Puts the note first among the whole notes kept, dropping the oldest past the bound.
  Note* keep(Note note);
  void forget(const Uuid& id);
  // The whole stored note as it is now, from memory, the write waiting for it or its file.
  std::optional<Note> readStored(const Uuid& id) const;
  std::filesystem::path fileOf(const Uuid& id) const;
  void publish(Loading& loading);
  // Hands the notes whose writes were refused to the writer again, but the one being saved now.
  void retry(const Uuid& except, WorkerPool* workers);
  // Tells the observers of the notes whose saved state changed.
  void announceSaved();

  std::vector<NoteEntry> m_entries;
  // Most recent first. Held by pointer: a note's address stays while others come and go.
  std::vector<std::unique_ptr<Note>> m_whole;
  // The listed notes whose files are not named after them, with their files.
  std::vector<std::pair<Uuid, std::filesystem::path>> m_elsewhere;
  std::shared_ptr<Writer> m_writer;  // shared with the write jobs in flight
  std::shared_ptr<Loading> m_loading;  // shared with the background load's jobs
};

}  // namespace vuro
