#include "ui/notes/MeetingCardModel.h"

#include <chrono>
#include <cmath>
#include <unordered_map>

#include "core/Log.h"
#include "core/Note.h"
#include "core/async/Executor.h"
#include "notes/Meetings.h"
#include "platform/Platform.h"
#include "ui/main/MainModel.h"
#include "ui/settings/DisplayFormats.h"
#include "ui/settings/InlineFormatter.h"
#include "ui/settings/Timeline.h"
#include "ui/settings/WindowContext.h"

namespace vuro {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MeetingCardModel::MeetingCardModel(QObject* parent) : QAbstractListModel(parent) {}

MeetingCardModel::~MeetingCardModel() = default;

void MeetingCardModel::setWindow(WindowContext* window) {
  if (m_window == window) return;
  detach();
  m_window = window;
  if (window) {
    // An owner that goes first takes the rows and the timer with it.
    connect(window, &QObject::destroyed, this, [this] {
      detach();
      update();
    });
    MainModel& model = window->model();
    auto refresh = [this](const auto&) { update(); };
    m_access = model.meetings().access.subscribeChanges(refresh);
    m_today = model.meetings().today.subscribeChanges(refresh);
    m_recorder = model.recorder().startedAt.subscribeChanges(refresh);
    m_minutes = std::make_unique<Timeline>(window->executor(), Timeline::Schedule::everyMinute, [this] { return now(); });
    connect(m_minutes.get(), &Timeline::ticked, this, &MeetingCardModel::update);
  }
  update();
  Q_EMIT windowChanged();
}

void MeetingCardModel::detach() {
  if (m_window) m_window->disconnect(this);
  m_access.reset();
  m_today.reset();
  m_recorder.reset();
  m_minutes.reset();
  m_lastReading.reset();
}

Date MeetingCardModel::now() {
  if (!m_window) return Date{};
  const Date wall = m_window->now();
  const TimePoint steady = m_window->executor().now();
  if (m_lastReading) {
    const auto& [lastWall, lastSteady] = *m_lastReading;
    const double counted = std::max(0.0, std::chrono::duration<double>(steady - lastSteady).count());
    const Date floor{lastWall.secondsSinceReference + counted};
    // Set back (or not a number): keep counting from the last reading instead.
    if (!(wall >= floor)) return floor;
  }
  m_lastReading.emplace(wall, steady);
  return wall;
}

Date MeetingCardModel::minuteOf(Date at) {
  double seconds = at.secondsSince1970();
  if (!std::isfinite(seconds)) return at;
  return Date{std::floor(seconds / 60) * 60 - kReferenceDateOffset};
}

std::string MeetingCardModel::detailsOf(const Meeting& meeting, bool started, const DisplayFormats& formats) {
  std::string text = started ? "Until " + formats.clockTime(meeting.end)
                             : Note::length(std::max(0.0, meeting.end.secondsSinceReference - meeting.start.secondsSinceReference));
  if (!meeting.attendees.empty()) text += " with " + meeting.people();
  if (meeting.link) {
    if (auto service = Meeting::service(*meeting.link)) text += ", on " + *service;
  }
  return text;
}

QString MeetingCardModel::stateName() const {
  switch (m_state) {
    case State::connect: return QStringLiteral("connect");
    case State::empty: return QStringLiteral("empty");
    case State::meetings: return QStringLiteral("meetings");
  }
  return {};
}

QString MeetingCardModel::recordTooltip() const {
  return m_recording ? QStringLiteral("Another note is recording") : QStringLiteral("A new note named after this meeting");
}

int MeetingCardModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MeetingCardModel::data(const QModelIndex& index, int role) const {
  Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case meetingId: return qt(row.meeting.id);
    case time: return row.time;
    case started: return row.started;
    case Qt::DisplayRole:
    case title: return row.meeting.title.empty() ? QStringLiteral("Untitled meeting") : qt(row.meeting.title);
    case details: return row.details;
    case hasLink: return row.meeting.link.has_value();
    case joinTooltip: {
      auto service = row.meeting.link ? Meeting::service(*row.meeting.link) : std::nullopt;
      return QStringLiteral("Open the %1 link").arg(service ? qt(*service) : QStringLiteral("call"));
    }
    default: return {};
  }
}

QHash<int, QByteArray> MeetingCardModel::roleNames() const {
  return {{meetingId, "meetingId"}, {time, "time"},     {started, "started"},        {title, "title"},
          {details, "details"},     {hasLink, "hasLink"}, {joinTooltip, "joinTooltip"}};
}

MeetingCardModel::Row MeetingCardModel::makeRow(const Meeting& meeting, Date minute) const {
  const DisplayFormats& formats = m_window->formats();
  const bool begun = meeting.start <= minute;
  return Row{meeting, begun, begun ? QStringLiteral("Now") : qt(formats.clockTime(meeting.start)),
             qt(detailsOf(meeting, begun, formats))};
}

void MeetingCardModel::update() {
  State state = State::connect;
  QString message, label;
  bool recording = false;
  std::vector<Row> rows;
  if (m_window) {
    MainModel& model = m_window->model();
    const Meetings& meetings = model.meetings();
    recording = model.recorder().isRecording();
    const CalendarAccess access = meetings.access.get();
    if (access != CalendarAccess::granted) {
      const bool denied = access == CalendarAccess::denied;
      message = denied ? QStringLiteral("Vuro has no access to your calendars") : QStringLiteral("See today's meetings here");
      label = denied ? QStringLiteral("Open the system settings") : QStringLiteral("Connect calendar");
    } else {
      const Date minute = minuteOf(now());
      for (const Meeting& meeting : meetings.ahead(minute)) rows.push_back(makeRow(meeting, minute));
      state = rows.empty() ? State::empty : State::meetings;
      if (rows.empty())
        message = meetings.today.get().empty() ? QStringLiteral("No meetings today") : QStringLiteral("No more meetings today");
    }
  }
  sync(std::move(rows));
  if (state != m_state || message != m_message || label != m_connectLabel) {
    m_state = state;
    m_message = message;
    m_connectLabel = label;
    Q_EMIT stateChanged();
  }
  if (recording != m_recording) {
    m_recording = recording;
    Q_EMIT recordingChanged();
  }
}

// Brings the rows to `wanted` (both in start order) row by row: a meeting that ends is one
// removed row, one that starts one changed row.
void MeetingCardModel::sync(std::vector<Row> wanted) {
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < wanted.size(); ++i) position.emplace(wanted[i].meeting.id, i);
  for (std::size_t end = m_rows.size(); end > 0;) {
    if (position.count(m_rows[end - 1].meeting.id)) {
      --end;
      continue;
    }
    std::size_t begin = end - 1;
    while (begin > 0 && !position.count(m_rows[begin - 1].meeting.id)) --begin;
    beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(begin), m_rows.begin() + static_cast<std::ptrdiff_t>(end));
    endRemoveRows();
    end = begin;
  }
  std::size_t last = 0;
  bool ordered = position.size() == wanted.size();
  for (const Row& r : m_rows) {
    std::size_t p = position.at(r.meeting.id);
    if (p < last) ordered = false;
    last = p;
  }
  if (!ordered) {
    beginResetModel();
    m_rows = std::move(wanted);
    endResetModel();
    return;
  }
  std::size_t row = 0;
  for (std::size_t i = 0; i < wanted.size();) {
    if (row < m_rows.size() && m_rows[row].meeting.id == wanted[i].meeting.id) {
      if (!(m_rows[row] == wanted[i])) {
        m_rows[row] = std::move(wanted[i]);
        QModelIndex at = index(static_cast<int>(row));
        Q_EMIT dataChanged(at, at);
      }
      ++row;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < wanted.size() && (row >= m_rows.size() || wanted[j].meeting.id != m_rows[row].meeting.id)) ++j;
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + (j - i) - 1));
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(row), std::make_move_iterator(wanted.begin() + i),
                  std::make_move_iterator(wanted.begin() + j));
    endInsertRows();
    row += j - i;
    i = j;
  }
}

void MeetingCardModel::connectCalendar() {
  if (m_window) m_window->model().meetings().connect();
}

void MeetingCardModel::join(int row) {
  if (!m_window || row < 0 || row >= rowCount()) return;
  const auto& link = m_rows[static_cast<std::size_t>(row)].meeting.link;
  auto& opener = m_window->platform().urls;
  if (!link || !opener || !InlineFormatter::isOpenableLink(qt(*link))) return;
  // A link the desktop cannot open changes nothing on the card.
  auto opened = opener->openUrl(*link);
  if (!opened) Log::write("error " + opened.failure().description());
}

void MeetingCardModel::record(int row) {
  if (!m_window || row < 0 || row >= rowCount()) return;
  MainModel& model = m_window->model();
  // Disabled while a note records; a press that still arrives shows the recording note.
  Meeting meeting = m_rows[static_cast<std::size_t>(row)].meeting;
  model.record(meeting);
}

}  // namespace vuro
