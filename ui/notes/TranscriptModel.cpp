#include "ui/notes/TranscriptModel.h"

#include <algorithm>

#include "core/NotesStore.h"
#include "core/async/Executor.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/Timeline.h"
#include "ui/model/MainModel.h"

namespace vuro {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TranscriptModel::TranscriptModel(QObject* parent)
    : QAbstractListModel(parent),
      m_window(*this, {.refresh = [this] { follow(); }, .changed = [this] { Q_EMIT windowChanged(); }}) {}

TranscriptModel::~TranscriptModel() = default;

int TranscriptModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TranscriptModel::data(const QModelIndex& index, int role) const {
  Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
  const Note::Segment& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case paragraphText: return qt(row.text);
    case speaker: return row.source == Note::Source::me ? QStringLiteral("Me") : QStringLiteral("Them");
    case clock: return qt(Note::clock(row.start));
    default: return {};
  }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const {
  return {{speaker, "speaker"}, {clock, "clock"}, {paragraphText, "paragraphText"}};
}

void TranscriptModel::gather(std::vector<Note::Segment>& paragraphs, const Note::Segment& s) {
  // Not a number compares false: such a segment starts a paragraph of its own.
  if (!paragraphs.empty() && paragraphs.back().source == s.source && s.start - paragraphs.back().start < kParagraphSeconds) {
    paragraphs.back().text += ' ';
    paragraphs.back().text += s.text;
  } else {
    paragraphs.push_back(s);
  }
}

std::vector<Note::Segment> TranscriptModel::paragraphs(const std::vector<Note::Segment>& segments) {
  std::vector<Note::Segment> out;
  for (const auto& s : segments) gather(out, s);
  return out;
}

void TranscriptModel::setWindow(WindowContext* window) { m_window.set(window); }

void TranscriptModel::setNoteId(const QString& id) {
  if (m_noteId == id) return;
  m_noteId = id;
  m_id = Uuid::parse(id.toStdString());
  follow();
  Q_EMIT noteIdChanged();
}

void TranscriptModel::follow() {
  m_notes.reset();
  m_recording.reset();
  m_started.reset();
  m_pending.reset();
  m_clock.reset();
  if (m_window) {
    MainModel& model = m_window->model();
    m_notes = model.notes().changed.connect([this](const ListChange&) { sync(); });
    m_recording = model.session().recorder().noteID.subscribeChanges([this](const auto&) { updateState(); });
    m_started = model.session().recorder().startedAt.subscribeChanges([this](const auto&) { updateState(); });
    m_pending = model.session().recorder().pending.subscribeChanges([this](const auto&) { updateState(); });
    m_clock = std::make_unique<Timeline>(m_window->executor(), Timeline::Schedule::everySecond);
    connect(m_clock.get(), &Timeline::ticked, this, &TranscriptModel::tick);
  }
  // Shown afresh: no scrolling for what was already there.
  m_quiet = true;
  sync();
  m_quiet = false;
}

// Brings the paragraphs to the stored note's: the rows both share stay, a changed one is
// announced as changed, the rest as removed or inserted.
void TranscriptModel::sync() {
  const Note* stored = m_window && m_id ? m_window->model().notes().note(*m_id) : nullptr;
  static const std::vector<Note::Segment> none;
  const auto& segments = stored ? stored->segments : none;
  const bool wasEmpty = m_rows.empty(), hadSegments = m_segmentCount > 0;
  // A recording appends: only the new segments are gathered, onto the last paragraph. Anything
  // else (a sorted insert, another run's save, a new note) gathers the whole transcript.
  const bool appended = !m_segments.empty() && segments.size() >= m_segments.size() &&
                        std::equal(m_segments.begin(), m_segments.end(), segments.begin());
  // The rows from `from` on become `tail`.
  std::size_t from = 0;
  std::vector<Note::Segment> tail;
  if (appended && !m_rows.empty()) {
    from = m_rows.size() - 1;
    tail.push_back(m_rows.back());
    for (std::size_t i = m_segments.size(); i < segments.size(); ++i) gather(tail, segments[i]);
    m_segments.insert(m_segments.end(), segments.begin() + static_cast<std::ptrdiff_t>(m_segments.size()),
                      segments.end());
  } else {
    tail = paragraphs(segments);
    m_segments = segments;
  }

  const std::size_t size = from + tail.size();
  std::size_t same = from;
  while (same < size && same < m_rows.size() && tail[same - from] == m_rows[same]) ++same;
  const std::size_t common = std::min(size, m_rows.size());
  for (std::size_t i = same; i < common; ++i) {
    m_rows[i] = std::move(tail[i - from]);
    QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at);
  }
  if (m_rows.size() > size) {
    beginRemoveRows({}, static_cast<int>(size), static_cast<int>(m_rows.size() - 1));
    m_rows.resize(size);
    endRemoveRows();
  } else if (size > m_rows.size()) {
    beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(size - 1));
    for (std::size_t i = m_rows.size(); i < size; ++i) m_rows.push_back(std::move(tail[i - from]));
    endInsertRows();
  }

  bool me = false, them = false;
  for (const auto& s : segments) (s.source == Note::Source::me ? me : them) = true;
  bool grown = segments.size() != m_segmentCount;
  m_segmentCount = segments.size();
  bool both = me && them;
  bool changed = both != m_both || wasEmpty != m_rows.empty() || hadSegments != (m_segmentCount > 0);
  m_both = both;
  if (changed) Q_EMIT stateChanged();
  updateState();
  if (grown && m_recordingHere && !m_quiet) Q_EMIT grew();
}

void TranscriptModel::updateState() {
  bool here = false;
  QString pending;
  if (m_window && m_id) {
    MainModel& model = m_window->model();
    here = model.session().isRecording(*m_id);
    if (here)
      for (const auto& [side, text] : model.session().recorder().pending.get()) {
        if (!pending.isEmpty()) pending += u' ';
        pending += qt(text);
      }
  }
  bool changed = here != m_recordingHere || pending != m_volatile;
  m_recordingHere = here;
  m_volatile = pending;
  if (changed) Q_EMIT stateChanged();
  tick();
}

void TranscriptModel::tick() {
  double seconds = 0;
  if (m_window && m_id) {
    MainModel& model = m_window->model();
    if (m_recordingHere) {
      // Executor time is steady: a wall clock set back never runs this clock backwards.
      seconds = model.session().recorder().elapsed(m_window->executor().now());
    } else if (const Note* stored = model.notes().note(*m_id)) {
      seconds = stored->duration;
    }
  }
  QString text = qt(DisplayFormats::runningTime(seconds));
  if (text == m_runningTime) return;
  m_runningTime = text;
  Q_EMIT runningTimeChanged();
}

QString TranscriptModel::emptyText() const {
  if (!m_rows.empty() || !m_volatile.isEmpty()) return {};
  return m_recordingHere ? QStringLiteral("Listening…") : QStringLiteral("No transcript yet. Press Record to start.");
}

void TranscriptModel::copy() {
  if (!m_window || !m_id) return;
  const Note* stored = m_window->model().notes().note(*m_id);
  if (stored && !stored->segments.empty()) m_window->copy(qt(stored->transcriptText()));
}

}  // namespace vuro
