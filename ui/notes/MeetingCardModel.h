#pragma once
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

#include "core/Date.h"
#include "core/Signal.h"
#include "core/async/Clock.h"
#include "notes/Meeting.h"
#include "ui/kit/SyncedListModel.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

class DisplayFormats;
class Timeline;

// Today's meetings card: the connect row, the empty day or the meetings not over yet, redrawn
// at the start of every minute (its timer ends with it, so with its page). "Now" is read from
// a wall clock that never steps back while the card lives: counted on the steady clock from
// the last reading when the wall clock is set back, so no meeting returns or loses "Now".
class MeetingCardModel : public vuro::SyncedListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  // "connect", "empty" or "meetings".
  Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)
  // The connect row's or the empty day's sentence.
  Q_PROPERTY(QString message READ message NOTIFY stateChanged)
  Q_PROPERTY(QString connectLabel READ connectLabel NOTIFY stateChanged)
  Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY recordingChanged)
  Q_PROPERTY(QString recordTooltip READ recordTooltip NOTIFY recordingChanged)

 public:
  enum class State { connect, empty, meetings };
  enum Role {
    meetingId = Qt::UserRole,
    time,
    started,
    title,
    details,
    hasLink,
    joinTooltip,
  };

  explicit MeetingCardModel(QObject* parent = nullptr);
  ~MeetingCardModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  State state() const { return m_state; }
  QString stateName() const;
  QString message() const { return m_message; }
  QString connectLabel() const { return m_connectLabel; }
  bool recordEnabled() const { return !m_recording; }
  QString recordTooltip() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Asks for calendar access, or opens the desktop's settings.
  Q_INVOKABLE void connectCalendar();
  // Opens the row's link through the desktop (web and mail links only).
  Q_INVOKABLE void join(int row);
  // Records a new note named after the row's meeting, or shows the recording one.
  Q_INVOKABLE void record(int row);

  // The second line of a row: its length or end, the people, the service.
  static std::string detailsOf(const Meeting& meeting, bool started, const DisplayFormats& formats);
  // The start of the minute that holds `at`.
  static Date minuteOf(Date at);

  // The wall clock as the card reads it (tests).
  Date now();

 Q_SIGNALS:
  void windowChanged();
  void stateChanged();
  void recordingChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  struct Row {
    Meeting meeting;
    bool started = false;
    QString time;
    QString details;
    bool operator==(const Row&) const = default;
  };
  Row makeRow(const Meeting& meeting, Date minute) const;
  void update();
  void sync(std::vector<Row> wanted);
  void detach();

  WindowBinding m_window;
  State m_state = State::connect;
  QString m_message;
  QString m_connectLabel;
  bool m_recording = false;
  std::vector<Row> m_rows;
  std::optional<std::pair<Date, TimePoint>> m_lastReading;
  Subscription m_access, m_today, m_recorder;
  std::unique_ptr<Timeline> m_minutes;
};

}  // namespace vuro
