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
#include "core/async/Completion.h"
#include "core/async/Executor.h"
#include "core/async/Generation.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"
#include "notes/Meeting.h"
#include "notes/Meetings.h"
#include "notes/NoteAI.h"
#include "notes/NoteRecorder.h"

namespace vuro {

// The state the main window's pages share, and its note operations: record, stop, summarize,
// question and delete notes. Plain C++ on the main thread; the window's Qt views adapt it.
// No operation fails outward: failures end in noteError, configError or libraryAnswer.
class MainModel {
 public:
  enum class Section { dictation, notes, dictionary, settings };

  // What the model is built on; the references outlive it.
  struct Parts {
    Executor& executor;
    WorkerPool& workers;
    NotesStore& notes;
    NoteAI::ClientFactory clients;
    AudioEngine& audio;
    SpeechRecognizer& speech;
    Meetings& meetings;
  };

  // Takes the settings from the program's store (SettingsStore::shared()), subscribes the live
  // save and, last, starts the meetings with the reminder setting.
  explicit MainModel(Parts parts);
  ~MainModel();
  MainModel(const MainModel&) = delete;
  MainModel& operator=(const MainModel&) = delete;

  Published<std::optional<Section>> section{Section::dictation};
  Published<std::optional<Uuid>> openNote;
  Published<std::optional<std::string>> configError;
  Published<std::set<Uuid>> summarizing;
  Published<std::set<Uuid>> asking;
  Published<std::optional<std::string>> noteError;
  Published<std::optional<Note::Exchange>> libraryAnswer;
  Published<bool> askingLibrary{false};
  // The settings store's; every change through setConfig() is written to config.json, and a
  // failed write shows in configError.
  const Config& config() const { return m_settings.config(); }
  SettingsStore& settings() { return m_settings; }
  void setConfig(Config config);
  // Reads config.json again (a page shown anew).
  void reloadConfig();

  NoteRecorder& recorder() { return m_recorder; }
  NotesStore& notes() { return m_notes; }
  Meetings& meetings() { return m_meetings; }
  // Opens the setup window; the shell sets it at launch.
  std::function<void()> showSetup = [] {};

  // The tray menu's items while no tray shows it, for the window to carry; empty while a
  // tray does. The shell keeps them, reads them afresh when the window's menu is about to
  // open (shellMenuOpening) and runs the one chosen, by its index in shellMenu.
  struct ShellItem {
    std::string title;  // empty for a separator
    bool enabled = true;
    bool operator==(const ShellItem&) const = default;
  };
  Published<std::vector<ShellItem>> shellMenu;
  std::function<void()> shellMenuOpening = [] {};
  std::function<void(std::size_t)> chooseShellItem = [](std::size_t) {};

  bool isRecording(const Uuid& id) const { return m_recorder.noteID.get() == id; }
  // A stop is being awaited; a second stop meanwhile waits for it.
  bool isStopping() const { return m_stopping != nullptr; }

  // Saves a new note, opens it and starts recording it in a task.
  void newNote(std::string title, std::string thoughts);
  Task<void> startRecording(Uuid id);
  Task<void> stopRecording(bool summarize);
  Task<void> summarize(Uuid id);
  Task<void> ask(std::string question, Uuid id);
  Task<void> askLibrary(std::string question);
  void deleteNote(const Uuid& id);
  // Runs an operation a page started in the model's own scope, so it outlives the page.
  void spawn(Task<void> operation) { m_scope.spawn(std::move(operation)); }
  // A meeting's Record: shows the recording note, or records a new one titled after it.
  void record(const Meeting& meeting);
  // The answer to a meeting reminder: Record records; either way the notes are shown.
  void answerReminder(const Meeting& meeting, bool recordIt);

  // The messages of a stop (tests and the views compare with them).
  static const std::string& computerAudioHint();
  static const std::string& micOnlyPrefix();  // "Recording your microphone only. "

 private:
  void liveSave(const std::vector<Note::Segment>& runSegments);

  Executor& m_executor;
  WorkerPool& m_workers;
  NotesStore& m_notes;
  NoteAI::ClientFactory m_clients;
  Meetings& m_meetings;
  SettingsStore& m_settings;
  Subscription m_reminders;
  Subscription m_settingsError;
  bool m_starting = false;  // a start is being awaited: the guard covers all of it
  Generation m_libraryQuestions;  // the newest question across all notes
  std::vector<Note::Segment> m_base;
  std::shared_ptr<Completion<bool>> m_stopping;  // set while a stop is being awaited
  NoteRecorder m_recorder;
  Subscription m_liveSaver;
  Subscription m_callWatch;
  TaskScope m_scope;  // last: its frames use the members above
};

}  // namespace vuro
