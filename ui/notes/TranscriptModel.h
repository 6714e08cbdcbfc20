#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "core/Note.h"
#include "core/Signal.h"
#include "core/Uuid.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

class Timeline;

// The transcript tab: the stored segments gathered into paragraphs per speaker, the words not
// yet final and the running time. Follows the store change by change: a new segment is one
// inserted paragraph or one changed last paragraph, never a reset. Made by the tab, so its
// one-second clock runs only while the tab is shown.
class TranscriptModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(QString noteId READ noteId WRITE setNoteId NOTIFY noteIdChanged)
  Q_PROPERTY(bool bothSpeakers READ bothSpeakers NOTIFY stateChanged)
  Q_PROPERTY(bool hasSegments READ hasSegments NOTIFY stateChanged)
  Q_PROPERTY(bool recordingHere READ recordingHere NOTIFY stateChanged)
  Q_PROPERTY(QString volatileText READ volatileText NOTIFY stateChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
  Q_PROPERTY(QString runningTime READ runningTime NOTIFY runningTimeChanged)

 public:
  enum Role { speaker = Qt::UserRole, clock, paragraphText };
  static constexpr double kParagraphSeconds = 90.0;

  explicit TranscriptModel(QObject* parent = nullptr);
  ~TranscriptModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  QString noteId() const { return m_noteId; }
  void setNoteId(const QString& id);
  bool bothSpeakers() const { return m_both; }
  bool hasSegments() const { return m_segmentCount > 0; }
  bool recordingHere() const { return m_recordingHere; }
  QString volatileText() const { return m_volatile; }
  QString emptyText() const;
  QString runningTime() const { return m_runningTime; }

  Q_INVOKABLE void copy();

  // One speaker's consecutive segments, each less than 90 s after the paragraph's first.
  static std::vector<Note::Segment> paragraphs(const std::vector<Note::Segment>& segments);
  // Adds one segment to the paragraphs built so far.
  static void gather(std::vector<Note::Segment>& paragraphs, const Note::Segment& segment);

 Q_SIGNALS:
  void windowChanged();
  void noteIdChanged();
  void stateChanged();
  void runningTimeChanged();
  // The stored note gained or lost segments while it records: the view follows the end.
  void grew();

 private:
  void follow();
  void sync();
  void updateState();
  void tick();

  WindowBinding m_window;
  QString m_noteId;
  std::optional<Uuid> m_id;
  std::vector<Note::Segment> m_rows;
  std::vector<Note::Segment> m_segments;  // the segments the rows were gathered from
  std::size_t m_segmentCount = 0;
  bool m_both = false;
  bool m_recordingHere = false;
  bool m_quiet = false;  // the tab is being filled, not following new text
  QString m_volatile;
  QString m_runningTime;
  std::unique_ptr<Timeline> m_clock;
  Subscription m_notes, m_recording, m_started, m_pending;
};

}  // namespace vuro
