#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/NotesStore.h"
#include "core/Published.h"
#include "core/SettingsStore.h"
#include "core/Uuid.h"
#include "core/async/Executor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "core/async/WorkerPool.h"
#include "notes/Meeting.h"
#include "notes/Meetings.h"
#include "notes/NoteSession.h"

namespace vuro {

// The state the main window's pages share: the section, the open note, the settings, the shell's
// menu, and the note session whose workflows the pages start. Plain C++ on the main thread; the
// window's Qt views adapt it. No operation fails outward: failures end in configError or in
// the session's published state.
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

  // Takes the settings from the program's store (SettingsStore::shared()), makes the note
  // session over them and, last, starts the meetings with the reminder setting.
  explicit MainModel(Parts parts);
  ~MainModel();
  MainModel(const MainModel&) = delete;
  MainModel& operator=(const MainModel&) = delete;

  Published<std::optional<Section>> section{Section::dictation};
  Published<std::optional<Uuid>> openNote;
  Published<std::optional<std::string>> configError;
  // The settings store's; every change through setConfig() is written to config.json, and a
  // failed write shows in configError.
  const Config& config() const { return m_settings.config(); }
  SettingsStore& settings() { return m_settings; }
  void setConfig(Config config);
  // Reads config.json again (a page shown anew).
  void reloadConfig();

  // The note workflows and their state: recording, summaries, questions.
  NoteSession& session() { return m_session; }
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

  // Saves a new note, opens it and starts recording it.
  void newNote(std::string title, std::string thoughts);
  // Deletes the note unless it records; the list shows again when it was the open one.
  void deleteNote(const Uuid& id);
  // Runs an operation a page started in the model's own scope, so it outlives the page (a
  // sign-out; the note workflows have the session's).
  void spawn(Task<void> operation) { m_scope.spawn(std::move(operation)); }
  // A meeting's Record: shows the recording note, or records a new one titled after it.
  void record(const Meeting& meeting);
  // The answer to a meeting reminder: Record records; either way the notes are shown.
  void answerReminder(const Meeting& meeting, bool recordIt);

 private:
  NotesStore& m_notes;
  Meetings& m_meetings;
  SettingsStore& m_settings;
  Subscription m_reminders;
  Subscription m_settingsError;
  NoteSession m_session;  // after the settings it reads
  TaskScope m_scope;      // last: its frames use the members above
};

}  // namespace vuro
