#include "ui/notes/NotesListModel.h"

#include <cmath>

#include "core/Note.h"
#include "core/NotesStore.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro {

NotesListModel::NotesListModel(QObject* parent)
    : QAbstractListModel(parent),
      m_window(*this, {.release = [this] { detach(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh = [this] { reload(); },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

NotesListModel::~NotesListModel() = default;

void NotesListModel::setWindow(WindowContext* window) { m_window.set(window); }

void NotesListModel::bind(WindowContext& window) {
  MainModel& model = window.model();
  m_store = model.notes().changed.connect([this](const ListChange& change) { follow(change); });
  m_recorder =
      model.session().recorder().noteID.subscribeChanges([this](const std::optional<Uuid>& id) { recorderMoved(id); });
  m_recording = model.session().recorder().noteID.get();
}

void NotesListModel::detach() {
  m_store.reset();
  m_recorder.reset();
  m_recording.reset();
}

int NotesListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant NotesListModel::data(const QModelIndex& index, int role) const {
  Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case title: return row.title;
    case noteId: return QString::fromStdString(row.id.text());
    // Formatted when a delegate asks: only the rows in sight pay for it.
    case meta: return m_window ? QString::fromStdString(metaLine(m_window->formats(), row.created, row.duration)) : QString();
    case summaryLine: return row.summaryLine;
    case recording: return m_recording == row.id;
    default: return {};
  }
}

QHash<int, QByteArray> NotesListModel::roleNames() const {
  return {{noteId, "noteId"}, {title, "title"}, {meta, "meta"}, {summaryLine, "summaryLine"}, {recording, "recording"}};
}

std::string NotesListModel::metaLine(const DisplayFormats& formats, Date created, double duration) {
  std::string line = formats.dayAndTime(created);
  // A stored duration that is not a number or not positive was never a recording.
  if (std::isfinite(duration) && duration > 0) line += ", " + Note::length(duration);
  return line;
}

std::optional<std::string> NotesListModel::firstLine(const std::string& summary) {
  std::size_t begin = 0;
  while (begin < summary.size()) {
    std::size_t end = summary.find('\n', begin);
    if (end == std::string::npos) end = summary.size();
    if (end > begin) return summary.substr(begin, end - begin);
    begin = end + 1;
  }
  return std::nullopt;
}

NotesListModel::Row NotesListModel::makeRow(const NoteEntry& note) {
  auto line = firstLine(note.summary);
  return Row{note.id, QString::fromStdString(note.displayTitle()), note.created, note.duration,
             line ? QString::fromStdString(*line) : QString()};
}

void NotesListModel::reload() {
  beginResetModel();
  m_rows.clear();
  if (m_window)
    for (const NoteEntry& note : m_window->model().notes().notes()) m_rows.push_back(makeRow(note));
  endResetModel();
  Q_EMIT countChanged();
}

void NotesListModel::follow(const ListChange& change) {
  const auto& notes = m_window->model().notes().notes();
  const std::size_t end = change.index + change.count;
  switch (change.kind) {
    case ListChange::Kind::inserted:
      if (change.count == 0 || change.index > m_rows.size() || notes.size() != m_rows.size() + change.count) break;
      beginInsertRows({}, static_cast<int>(change.index), static_cast<int>(end - 1));
      for (std::size_t i = change.index; i < end; ++i)
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(i), makeRow(notes[i]));
      endInsertRows();
      Q_EMIT countChanged();
      return;
    case ListChange::Kind::removed:
      if (change.count == 0 || end > m_rows.size() || notes.size() + change.count != m_rows.size()) break;
      beginRemoveRows({}, static_cast<int>(change.index), static_cast<int>(end - 1));
      m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(change.index),
                   m_rows.begin() + static_cast<std::ptrdiff_t>(end));
      endRemoveRows();
      Q_EMIT countChanged();
      return;
    case ListChange::Kind::changed:
      if (end > m_rows.size() || notes.size() != m_rows.size()) break;
      for (std::size_t i = change.index; i < end; ++i) {
        Row fresh = makeRow(notes[i]);
        if (fresh == m_rows[i]) continue;
        m_rows[i] = std::move(fresh);
        QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at);
      }
      return;
    case ListChange::Kind::reset:
      break;
  }
  // A reset, or a change that does not fit what the rows know: read everything again.
  reload();
}

int NotesListModel::rowOf(const Uuid& id) const {
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].id == id) return static_cast<int>(i);
  return -1;
}

void NotesListModel::recorderMoved(const std::optional<Uuid>& id) {
  std::optional<Uuid> before = m_recording;
  m_recording = id;
  for (const auto& moved : {before, id}) {
    int row = moved ? rowOf(*moved) : -1;
    if (row < 0) continue;
    QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, {recording});
  }
}

}  // namespace vuro
