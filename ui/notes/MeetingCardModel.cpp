#include "ui/notes/MeetingCardModel.h"

#include <chrono>
#include <cmath>
#include <unordered_map>

#include "core/Log.h"
#include "core/Note.h"
#include "core/async/Executor.h"
#include "notes/Meetings.h"
#include "platform/Platform.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/InlineFormatter.h"
#include "ui/kit/Timeline.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

MeetingCardModel::MeetingCardModel(QObject* parent)
    : SyncedListModel(parent),
      m_window(*this, {.release = [this] { detach(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh = [this] { update(); },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

MeetingCardModel::~MeetingCardModel() = default;

void MeetingCardModel::setWindow(WindowContext* window) { m_window.set(window); }

void MeetingCardModel::bind(WindowContext& window) {
  MainModel& model = window.model();
  auto refresh = [this](const auto&) { update(); };
  m_access = model.meetings().access.subscribeChanges(refresh);
  m_today = model.meetings().today.subscribeChanges(refresh);
  m_recorder = model.session().recorder().startedAt.subscribeChanges(refresh);
  m_minutes = std::make_unique<Timeline>(window.executor(), Timeline::Schedule::everyMinute, [this] { return now(); });
  connect(m_minutes.get(), &Timeline::ticked, this, &MeetingCardModel::update);
}

void MeetingCardModel::detach() {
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
    recording = model.session().recorder().isRecording();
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
  syncRows(
      m_rows, wanted, [](const Row& r) -> const std::string& { return r.meeting.id; },
      [](const Row& r) -> const std::string& { return r.meeting.id; }, [](const Row& a, const Row& b) { return a == b; },
      [](Row& r) { return std::move(r); }, true);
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
