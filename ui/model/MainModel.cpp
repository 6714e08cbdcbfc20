#include "ui/model/MainModel.h"

#include <utility>

namespace vuro {

namespace {

Config loadedOrDefaults(bool& unreadable) {
  auto loaded = Config::load();
  unreadable = !loaded;
  return loaded ? std::move(loaded).value() : Config{};
}

}  // namespace

MainModel::MainModel(Parts parts)
    : m_notes(parts.notes),
      m_meetings(parts.meetings),
      m_config(loadedOrDefaults(m_keepUnreadable)),
      m_session(NoteSession::Parts{parts.executor, parts.workers, parts.notes, std::move(parts.clients), parts.audio,
                                   parts.speech, m_config}),
      m_scope(parts.executor) {
  m_meetings.start(m_config.get().meetingReminders);
}

MainModel::~MainModel() = default;

void MainModel::setConfig(Config config) {
  bool remind = config.meetingReminders;
  m_config.set(std::move(config));
  if (!m_reloading) {
    Result<void> written = m_keepUnreadable ? Config::keepUnreadable() : Result<void>{};
    if (written) {
      m_keepUnreadable = false;
      written = m_config.get().write();
    }
    configError.set(written ? std::nullopt : std::optional<std::string>(written.failure().description()));
  }
  m_meetings.setReminders(remind);
}

void MainModel::reloadConfig() {
  m_reloading = true;
  auto loaded = Config::load();
  m_keepUnreadable = !loaded;
  if (loaded) {
    setConfig(std::move(loaded).value());
    configError.set(std::nullopt);
  } else {
    configError.set(loaded.failure().description());
  }
  m_reloading = false;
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
  std::string with;
  for (const auto& name : meeting.attendees) with += (with.empty() ? "" : ", ") + name;
  newNote(meeting.title, meeting.attendees.empty() ? std::string() : "With: " + with);
}

void MainModel::answerReminder(const Meeting& meeting, bool recordIt) {
  if (recordIt) record(meeting);
  section.set(Section::notes);
}

}  // namespace vuro
