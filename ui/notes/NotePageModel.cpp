#include "ui/notes/NotePageModel.h"

#include <QVariantMap>

#include "core/Log.h"
#include "core/NotesStore.h"
#include "core/Unicode.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/InlineFormatter.h"
#include "ui/model/MainModel.h"

namespace vuro {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

// Tells the page, when it is still there, that the operation its button started is over.
Task<void> tracked(Task<void> operation, QPointer<NotePageModel> page, bool stop) {
  co_await std::move(operation);
  if (page) page->operationEnded(stop);
}

}  // namespace

NotePageModel::NotePageModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.refresh = [this] { follow(); }, .changed = [this] { Q_EMIT windowChanged(); }}) {}

NotePageModel::~NotePageModel() = default;

void NotePageModel::setWindow(WindowContext* window) { m_window.set(window); }

void NotePageModel::setNoteId(const QString& id) {
  if (m_noteId == id) return;
  m_noteId = id;
  m_id = Uuid::parse(id.toStdString());
  follow();
  Q_EMIT noteIdChanged();
}

void NotePageModel::setTab(Tab tab) {
  m_tabChosen = true;
  if (m_tab == tab) return;
  m_tab = tab;
  Q_EMIT tabChanged();
}

void NotePageModel::follow() {
  m_notes.reset();
  m_recording.reset();
  m_started.reset();
  m_summarizing.reset();
  m_asking.reset();
  m_error.reset();
  if (m_window) {
    MainModel& model = m_window->model();
    NoteSession& session = model.session();
    auto redraw = [this](const auto&) { update(); };
    m_notes = model.notes().changed.connect(redraw);
    m_recording = session.recorder().noteID.subscribeChanges(redraw);
    m_started = session.recorder().startedAt.subscribeChanges(redraw);
    m_summarizing = session.summarizing.subscribeChanges(redraw);
    m_asking = session.asking.subscribeChanges(redraw);
    m_error = session.noteError.subscribeChanges(redraw);
    // The page opens on the summary when there is one to read and nothing is being recorded.
    if (!m_tabChosen && m_id) {
      const Note* stored = model.notes().note(*m_id);
      Tab first = stored && !stored->summary.empty() && !session.isRecording(*m_id) ? Tab::summary : Tab::transcript;
      if (first != m_tab) {
        m_tab = first;
        Q_EMIT tabChanged();
      }
    }
  }
  update();
}

Note NotePageModel::note() const {
  if (m_window && m_id)
    if (const Note* stored = m_window->model().notes().note(*m_id)) return *stored;
  Note blank;
  blank.created = m_window ? m_window->now() : Date::now();
  return blank;
}

void NotePageModel::update() {
  State next;
  if (m_window) {
    MainModel& model = m_window->model();
    const NoteSession& session = model.session();
    const Note* stored = m_id ? model.notes().note(*m_id) : nullptr;
    Note blank;
    if (!stored) blank.created = m_window->now();
    const Note& note = stored ? *stored : blank;
    next.title = qt(note.title);
    next.thoughts = qt(note.thoughts);
    next.displayTitle = qt(note.displayTitle());
    next.dateText = qt(m_window->formats().noteDate(note.created));
    if (note.duration > 0) next.lengthText = qt(Note::length(note.duration));
    next.summary = qt(note.summary);
    for (const auto& e : note.exchanges)
      next.exchanges.push_back(QVariantMap{{"id", qt(e.id.text())}, {"question", qt(e.question)}, {"answer", qt(e.answer)}});
    next.hasSegments = !note.segments.empty();
    next.hasMaterial = next.hasSegments || !unicode::isBlankText(note.thoughts);
    next.recordingHere = m_id && session.isRecording(*m_id);
    next.recordingElsewhere = !next.recordingHere && session.recorder().isRecording();
    next.summarizing = m_id && session.summarizing.get().count(*m_id) > 0;
    next.asking = m_id && session.asking.get().count(*m_id) > 0;
    // A note the disk refused says so until a write lands: that outlasts any other message.
    if (m_id && !model.notes().saved(*m_id))
      next.noteError = QStringLiteral("This note is not saved");
    else if (const auto& error = session.noteError.get())
      next.noteError = qt(*error);
    // A stop holds the button only until the run is saved: Resume need not wait for the summary.
    next.recordBusy = m_starting > 0 || (m_stopping > 0 && next.recordingHere);
  }
  if (next == m_state) return;
  bool title = next.title != m_state.title;
  bool thoughts = next.thoughts != m_state.thoughts;
  bool exchanges = next.exchanges != m_state.exchanges;
  m_state = std::move(next);
  if (title) Q_EMIT titleChanged();
  if (thoughts) Q_EMIT thoughtsChanged();
  if (exchanges) Q_EMIT exchangesChanged();
  Q_EMIT stateChanged();
}

void NotePageModel::edit(bool title, const QString& text) {
  if (!m_window || !m_id) return;
  NotesStore& notes = m_window->model().notes();
  const Note* stored = notes.note(*m_id);
  if (!stored) return;
  Note changed = *stored;
  (title ? changed.title : changed.thoughts) = text.toStdString();
  notes.save(std::move(changed));
}

void NotePageModel::setTitle(const QString& text) { edit(true, text); }
void NotePageModel::setThoughts(const QString& text) { edit(false, text); }

void NotePageModel::copyTranscript() {
  Note n = note();
  if (m_window && !n.segments.empty()) m_window->copy(qt(n.transcriptText()));
}

void NotePageModel::copySummary() {
  Note n = note();
  if (m_window && !n.summary.empty()) m_window->copy(qt(n.summary));
}

void NotePageModel::back() {
  if (m_window) m_window->model().openNote.set(std::nullopt);
}

void NotePageModel::deleteNote() {
  if (m_window && m_id) m_window->model().deleteNote(*m_id);
}

void NotePageModel::track(Task<void> operation, bool stop) {
  if (!m_window) return;
  ++(stop ? m_stopping : m_starting);
  update();
  m_window->model().session().spawn(tracked(std::move(operation), QPointer<NotePageModel>(this), stop));
}

void NotePageModel::operationEnded(bool stop) {
  int& running = stop ? m_stopping : m_starting;
  if (running > 0) --running;
  update();
}

void NotePageModel::record() {
  if (!m_window || !m_id || m_state.recordBusy || m_state.recordingElsewhere || m_state.recordingHere) return;
  track(m_window->model().session().startRecording(*m_id), false);
}

void NotePageModel::stop() {
  if (!m_window || m_state.recordBusy || !m_state.recordingHere) return;
  track(m_window->model().session().stopRecording(true), true);
}

void NotePageModel::writeSummary() {
  if (!m_window || !m_id) return;
  NoteSession& session = m_window->model().session();
  session.spawn(session.summarize(*m_id));
}

bool NotePageModel::send(const QString& text) {
  if (!m_window || !m_id || unicode::isBlankText(text.toStdString())) return false;
  setTab(Tab::summary);
  NoteSession& session = m_window->model().session();
  session.spawn(session.ask(text.toStdString(), *m_id));
  return true;
}

void NotePageModel::openLink(const QString& url) {
  if (!m_window || !InlineFormatter::isOpenableLink(url)) return;
  auto& opener = m_window->platform().urls;
  if (!opener) return;
  auto opened = opener->openUrl(url.toStdString());
  if (!opened) Log::write("error " + opened.failure().description());
}

}  // namespace vuro
