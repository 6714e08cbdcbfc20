#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

#include "core/Signal.h"
#include "core/Uuid.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The Notes section's state over the window's model: which note's page is shown, whether
// anything records, and the answer card of the last question across all notes.
class NotesListPage : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  // The open note's id while the store holds it and it is in memory; empty shows the list.
  Q_PROPERTY(QString openNote READ openNote NOTIFY openNoteChanged)
  Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
  Q_PROPERTY(bool askingLibrary READ askingLibrary NOTIFY answerChanged)
  Q_PROPERTY(bool answerShown READ answerShown NOTIFY answerChanged)
  Q_PROPERTY(QString answerQuestion READ answerQuestion NOTIFY answerChanged)
  Q_PROPERTY(QString answerText READ answerText NOTIFY answerChanged)

 public:
  explicit NotesListPage(QObject* parent = nullptr);
  ~NotesListPage() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  QString openNote() const { return m_openNote; }
  bool recording() const { return m_recording; }
  bool askingLibrary() const { return m_asking; }
  bool answerShown() const { return m_asking || m_held; }
  QString answerQuestion() const { return m_question; }
  QString answerText() const { return m_answer; }

  // Saves an empty note, opens it and records it.
  Q_INVOKABLE void newNote();
  Q_INVOKABLE void open(const QString& noteId);
  // Asks across all notes in a task of its own; the page does not wait for it.
  Q_INVOKABLE void ask(const QString& question);
  // A link in an answer: only web and mail links, through the desktop.
  Q_INVOKABLE void openLink(const QString& url);

 Q_SIGNALS:
  void windowChanged();
  void openNoteChanged();
  void recordingChanged();
  void answerChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void update();
  void refresh();
  // Brings the open note into memory off this thread, then updates.
  void read(const Uuid& id);
  void detach();

  WindowBinding m_window;
  QString m_openNote;
  std::optional<Uuid> m_inMemory;  // the open note, once this page knows it is in memory
  std::optional<Uuid> m_reading;   // the note being read for the page
  bool m_updating = false;
  bool m_again = false;
  bool m_recording = false;
  bool m_asking = false;
  bool m_held = false;  // the model holds an exchange
  QString m_question;
  QString m_answer;
  Subscription m_openChanges, m_storeChanges, m_recorderChanges, m_askingChanges, m_answerChanges;
};

}  // namespace vuro
