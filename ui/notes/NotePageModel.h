#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <optional>

#include "core/Note.h"
#include "core/Signal.h"
#include "core/Uuid.h"
#include "core/async/Task.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// One note's page: the header, the typed notes, the summary tab and the footer, read from the
// stored note each time the store, the recorder or the window's model publish a change. It
// keeps no copy of the note; a note the store lacks reads as a blank one and takes no edit.
class NotePageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY noteIdChanged)
  Q_PROPERTY(int tab READ tabIndex WRITE setTabIndex NOTIFY tabChanged)
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(QString thoughts READ thoughts NOTIFY thoughtsChanged)
  Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY stateChanged)
  Q_PROPERTY(QString dateText READ dateText NOTIFY stateChanged)
  Q_PROPERTY(QString lengthText READ lengthText NOTIFY stateChanged)
  Q_PROPERTY(QString summary READ summary NOTIFY stateChanged)
  Q_PROPERTY(QVariantList exchanges READ exchanges NOTIFY exchangesChanged)
  Q_PROPERTY(bool hasSegments READ hasSegments NOTIFY stateChanged)
  Q_PROPERTY(bool hasMaterial READ hasMaterial NOTIFY stateChanged)
  Q_PROPERTY(bool recordingHere READ recordingHere NOTIFY stateChanged)
  Q_PROPERTY(bool recordingElsewhere READ recordingElsewhere NOTIFY stateChanged)
  Q_PROPERTY(bool summarizing READ summarizing NOTIFY stateChanged)
  Q_PROPERTY(bool asking READ asking NOTIFY stateChanged)
  Q_PROPERTY(QString noteError READ noteError NOTIFY stateChanged)
  Q_PROPERTY(bool recordBusy READ recordBusy NOTIFY stateChanged)

 public:
  enum class Tab { thoughts, transcript, summary };
  Q_ENUM(Tab)

  explicit NotePageModel(QObject* parent = nullptr);
  ~NotePageModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  QString noteId() const { return m_noteId; }
  void setNoteId(const QString& id);
  Tab tab() const { return m_tab; }
  void setTab(Tab tab);
  // QML reads the tab as 0 (typed notes), 1 (transcript) or 2 (summary).
  int tabIndex() const { return static_cast<int>(m_tab); }
  void setTabIndex(int tab) { setTab(static_cast<Tab>(std::clamp(tab, 0, 2))); }

  QString title() const { return m_state.title; }
  QString thoughts() const { return m_state.thoughts; }
  QString displayTitle() const { return m_state.displayTitle; }
  QString dateText() const { return m_state.dateText; }
  QString lengthText() const { return m_state.lengthText; }
  QString summary() const { return m_state.summary; }
  QVariantList exchanges() const { return m_state.exchanges; }
  bool hasSegments() const { return m_state.hasSegments; }
  bool hasMaterial() const { return m_state.hasMaterial; }
  bool recordingHere() const { return m_state.recordingHere; }
  bool recordingElsewhere() const { return m_state.recordingElsewhere; }
  bool summarizing() const { return m_state.summarizing; }
  bool asking() const { return m_state.asking; }
  QString noteError() const { return m_state.noteError; }
  bool recordBusy() const { return m_state.recordBusy; }

  // Each edit is saved at once into the stored note; dropped when the store lacks it.
  Q_INVOKABLE void setTitle(const QString& text);
  Q_INVOKABLE void setThoughts(const QString& text);
  Q_INVOKABLE void copyTranscript();
  Q_INVOKABLE void copySummary();
  Q_INVOKABLE void back();
  Q_INVOKABLE void deleteNote();
  Q_INVOKABLE void record();
  Q_INVOKABLE void stop();
  Q_INVOKABLE void writeSummary();
  // Asks about the note unless the text is blank; true when it was sent.
  Q_INVOKABLE bool send(const QString& text);
  Q_INVOKABLE void openLink(const QString& url);

  // The note as the page reads it: the stored one, or a blank one made now.
  Note note() const;
  std::optional<Uuid> id() const { return m_id; }
  // Called when the start or stop a button asked for is over (the page may be gone by then).
  void operationEnded(bool stop);

 Q_SIGNALS:
  void windowChanged();
  void noteIdChanged();
  void tabChanged();
  void titleChanged();
  void thoughtsChanged();
  // Apart from the rest, so the question cards are rebuilt only when the questions change.
  void exchangesChanged();
  void stateChanged();

 private:
  struct State {
    QString title, thoughts, displayTitle, dateText, lengthText, summary, noteError;
    QVariantList exchanges;
    bool hasSegments = false, hasMaterial = false, recordingHere = false, recordingElsewhere = false;
    bool summarizing = false, asking = false, recordBusy = false;
    bool operator==(const State&) const = default;
  };
  void follow();
  void update();
  void edit(bool title, const QString& text);
  void track(Task<void> operation, bool stop);

  WindowBinding m_window;
  QString m_noteId;
  std::optional<Uuid> m_id;
  Tab m_tab = Tab::transcript;
  bool m_tabChosen = false;
  int m_starting = 0, m_stopping = 0;  // the record and stop buttons' operations still running
  State m_state;
  Subscription m_notes, m_recording, m_started, m_summarizing, m_asking, m_error;
};

}  // namespace vuro
