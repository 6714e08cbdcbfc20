#include "ui/model/MainModel.h"

#include <utility>

namespace vuro {

MainModel::MainModel(Parts parts)
    : m_notes(parts.notes),
      m_meetings(parts.meetings),
      m_settings(SettingsStore::shared()),
      m_session(NoteSession::Parts{parts.executor, parts.workers, parts.notes, std::move(parts.clients), parts.audio,
                                   parts.speech, m_settings}),
      m_scope(parts.executor) {
  m_settingsError =
      m_settings.subscribeErrorChanges([this](const std::optional<std::string>& e) { configError.set(e); });
  m_reminders = m_settings.subscribeChanges([this](const Config& c) { m_meetings.setReminders(c.meetingReminders); });
  m_meetings.start(m_settings.config().meetingReminders);
}

MainModel::~MainModel() = default;

void MainModel::setConfig(Config config) {
  auto written = m_settings.set(std::move(config));
  configError.set(written ? std::nullopt : std::optional<std::string>(written.failure().description()));
}

void MainModel::reloadConfig() {
  m_settings.reload();
  configError.set(m_settings.error());
}

void MainModel::newNote(std::string title, std::string thoughts) {
  Uuid id = m_session.newNote(std::move(title), std::move(thoughts));
  section.set(Section::notes);
  openNote.set(id);
}

void MainModel::deleteNote(const Uuid& id) {
  if (m_session.isRecording(id)) return;
  if (openNote.get() == id) openNote.set(std::nullopt);
  m_session.deleteNote(id);
}

void MainModel::record(const Meeting& meeting) {
  if (auto recording = m_session.recorder().noteID.get()) {
    section.set(Section::notes);
    openNote.set(*recording);
    return;
  }
  // Another note is on its way to recording: a new one could not start.
  if (m_session.isStarting()) return section.set(Section::notes);
  std::string with;
  for (const auto& name : meeting.attendees) with += (with.empty() ? "" : ", ") + name;
  newNote(meeting.title, meeting.attendees.empty() ? std::string() : "With: " + with);
}

void MainModel::answerReminder(const Meeting& meeting, bool recordIt) {
  if (recordIt) record(meeting);
  section.set(Section::notes);
}

}  // namespace vuro
