#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Note.h"
#include "core/NotesStore.h"
#include "core/Published.h"
#include "core/SettingsStore.h"
#include "core/Signal.h"
#include "core/Uuid.h"
#include "core/async/AliveFlag.h"
#include "core/async/Completion.h"
#include "core/async/Executor.h"
#include "core/async/Generation.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"
#include "notes/NoteAI.h"
#include "notes/NoteRecorder.h"

namespace vuro {

// The note workflows: record a note with its live save, stop it, write its summary, answer a
// question about one note or across all of them, delete one. Owns the one recorder and
// publishes what runs and what went wrong; opens no page (the window's model navigates).
// Main thread; no operation fails outward: failures end in noteError or libraryAnswer.
class NoteSession {
 public:
  // What the session is built on; the references outlive it.
  struct Parts {
    Executor& executor;
    WorkerPool& workers;
    NotesStore& notes;
    NoteAI::ClientFactory clients;
    AudioEngine& audio;
    SpeechRecognizer& speech;
    // The settings as they are now: each recording and request takes the current value.
    SettingsStore& settings;
  };

  explicit NoteSession(Parts parts);
  ~NoteSession();
  NoteSession(const NoteSession&) = delete;
  NoteSession& operator=(const NoteSession&) = delete;

  Published<std::set<Uuid>> summarizing;
  Published<std::set<Uuid>> asking;
  Published<std::optional<std::string>> noteError;
  Published<std::optional<Note::Exchange>> libraryAnswer;
  Published<bool> askingLibrary{false};

  NoteRecorder& recorder() { return m_recorder; }
  const NoteRecorder& recorder() const { return m_recorder; }
  bool isRecording(const Uuid& id) const { return m_recorder.noteID.get() == id; }
  // A start is under way: reading its note, or the recorder starting. Another note's start
  // meanwhile would be dropped.
  bool isStarting() const { return m_starting || m_recorder.isStarting(); }
  // A stop is being awaited; a second stop meanwhile waits for it.
  bool isStopping() const { return m_stopping != nullptr; }

  // Saves a new note and starts recording it in a task (posted, so the caller can open it
  // first); returns its id.
  Uuid newNote(std::string title, std::string thoughts);
  Task<void> startRecording(Uuid id);
  Task<void> stopRecording(bool summarize);
  Task<void> summarize(Uuid id);
  Task<void> ask(std::string question, Uuid id);
  Task<void> askLibrary(std::string question);
  // Deletes the note and its file; refused (false) while it records.
  bool deleteNote(const Uuid& id);
  // Runs an operation a page started in the session's own scope, so it outlives the page.
  void spawn(Task<void> operation) { m_scope.spawn(std::move(operation)); }

  // The messages of a stop (tests and the views compare with them).
  static const std::string& computerAudioHint();
  static const std::string& micOnlyPrefix();  // "Recording your microphone only. "

 private:
  const Config& config() const { return m_settings.config(); }
  // Brings the note into memory, reading a note the store does not keep on the workers; true
  // while the store has it. A kept note answers without suspending.
  Task<bool> inMemory(Uuid id);
  bool canStart() const;
  // The start itself, with m_starting already set.
  Task<void> start(Uuid id);
  // Saves `change` made to the note as it is once read again; a note gone meanwhile is let be.
  Task<void> amend(Uuid id, std::function<void(Note&)> change);
  static void mark(Published<std::set<Uuid>>& busy, const Uuid& id, bool on);
  void liveSave();

  Executor& m_executor;
  WorkerPool& m_workers;
  NotesStore& m_notes;
  NoteAI::ClientFactory m_clients;
  SettingsStore& m_settings;
  bool m_starting = false;        // a start is being awaited: the guard covers all of it
  Generation m_libraryQuestions;  // the newest question across all notes
  std::vector<Note::Segment> m_base;
  std::shared_ptr<Completion<bool>> m_stopping;  // set while a stop is being awaited
  NoteRecorder m_recorder;
  AliveFlag m_alive;  // for the live save's reads that finish on the workers
  Subscription m_liveSaver;
  Subscription m_callWatch;
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro
