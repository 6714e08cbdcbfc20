#include "ui/notes/NotesListPage.h"

#include <QPointer>

#include "core/Log.h"
#include "core/NotesStore.h"
#include "core/Services.h"
#include "platform/Platform.h"
#include "ui/kit/InlineFormatter.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro {

NotesListPage::NotesListPage(QObject* parent)
    : QObject(parent),
      m_window(*this, {.release = [this] { detach(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh = [this] { update(); },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

NotesListPage::~NotesListPage() = default;

void NotesListPage::setWindow(WindowContext* window) { m_window.set(window); }

void NotesListPage::bind(WindowContext& window) {
  MainModel& model = window.model();
  auto refresh = [this](const auto&) { update(); };
  m_openChanges = model.openNote.subscribeChanges(refresh);
  m_storeChanges = model.notes().changed.connect(refresh);
  m_recorderChanges = model.session().recorder().startedAt.subscribeChanges(refresh);
  m_askingChanges = model.session().askingLibrary.subscribeChanges(refresh);
  m_answerChanges = model.session().libraryAnswer.subscribeChanges(refresh);
}

void NotesListPage::detach() {
  m_inMemory.reset();
  m_reading.reset();
  m_openChanges.reset();
  m_storeChanges.reset();
  m_recorderChanges.reset();
  m_askingChanges.reset();
  m_answerChanges.reset();
}

void NotesListPage::update() {
  // A store signal or a read that lands while this runs asks for one more pass.
  if (m_updating) {
    m_again = true;
    return;
  }
  m_updating = true;
  do {
    m_again = false;
    refresh();
  } while (m_again);
  m_updating = false;
}

void NotesListPage::read(const Uuid& id) {
  if (m_reading == id) return;
  m_reading = id;
  m_window->model().notes().open(id, m_window->services().workers(), [page = QPointer(this), id](const Note* note) {
    if (!page || page->m_reading != id) return;
    page->m_reading.reset();
    if (note) page->m_inMemory = id;
    page->update();
  });
}

void NotesListPage::refresh() {
  QString open;
  bool recording = false, asking = false, held = false;
  QString question, answer;
  if (m_window) {
    MainModel& model = m_window->model();
    auto id = model.openNote.get();
    if (m_inMemory != id) m_inMemory.reset();
    // The note's page reads it on this thread: one not in memory is read on the workers
    // first, and the page shows when it is in.
    if (id && model.notes().entry(*id)) {
      if (m_inMemory != id) read(*id);
      if (m_inMemory == id) open = QString::fromStdString(id->text());
    }
    recording = model.session().recorder().isRecording();
    asking = model.session().askingLibrary.get();
    if (const auto& exchange = model.session().libraryAnswer.get()) {
      question = QString::fromStdString(exchange->question);
      answer = QString::fromStdString(exchange->answer);
      held = true;
    }
  }
  if (open != m_openNote) {
    m_openNote = open;
    Q_EMIT openNoteChanged();
  }
  if (recording != m_recording) {
    m_recording = recording;
    Q_EMIT recordingChanged();
  }
  if (asking != m_asking || held != m_held || question != m_question || answer != m_answer) {
    m_asking = asking;
    m_held = held;
    m_question = question;
    m_answer = answer;
    Q_EMIT answerChanged();
  }
}

void NotesListPage::newNote() {
  if (!m_window || m_window->model().session().recorder().isRecording() || m_window->model().session().isStarting())
    return;
  m_window->model().newNote("", "");
}

void NotesListPage::open(const QString& noteId) {
  if (!m_window) return;
  auto id = Uuid::parse(noteId.toStdString());
  if (!id) return;
  // The page opens once the note is in memory, read off the main thread.
  m_window->model().notes().open(*id, m_window->services().workers(), [page = QPointer(this), id = *id](const Note*) {
    if (page && page->m_window) page->m_window->model().openNote.set(id);
  });
}

void NotesListPage::ask(const QString& question) {
  if (!m_window) return;
  NoteSession& session = m_window->model().session();
  // A question outlives the page that asked it (the user may switch sections meanwhile).
  session.spawn(session.askLibrary(question.toStdString()));
}

void NotesListPage::openLink(const QString& url) {
  if (!m_window || !InlineFormatter::isOpenableLink(url)) return;
  auto& opener = m_window->platform().urls;
  if (!opener) return;
  auto opened = opener->openUrl(url.toStdString());
  if (!opened) Log::write("error " + opened.failure().description());
}

}  // namespace vuro
