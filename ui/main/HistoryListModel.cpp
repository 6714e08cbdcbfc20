#include "ui/main/HistoryListModel.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "core/HistoryStore.h"
#include "core/async/Executor.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/main/HomeContext.h"

namespace vuro {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

bool sameContent(const Dictation& a, const Dictation& b) {
  return a.date == b.date && a.kind == b.kind && a.appName == b.appName && a.raw == b.raw && a.text == b.text &&
         a.seconds == b.seconds;
}

}  // namespace

HistoryListModel::HistoryListModel(HomeContext& context, QObject* parent)
    : SyncedListModel(parent), m_context(context) {
  refreshDay();
  m_subscription = m_context.history().changed.connect([this](const ListChange&) { sync(); });
  sync();
}

HistoryListModel::~HistoryListModel() = default;

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case entryText: return qt(row.entry.text);
    case dayKey: return row.dayKey;
    case time: return row.time;
    case entryRaw: return qt(row.entry.raw);
    case appName: return qt(row.entry.appName);
    case isCommand: return row.entry.kind == "command";
    case differs: return row.entry.raw != row.entry.text;
    case expanded: return m_expanded.count(row.entry.id) > 0;
    case copied: return m_copied.count(row.entry.id) > 0;
    default: return {};
  }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
  return {{dayKey, "dayKey"},       {time, "time"},         {entryText, "entryText"},
          {entryRaw, "entryRaw"},   {appName, "appName"},   {isCommand, "isCommand"},
          {differs, "differs"},     {expanded, "expanded"}, {copied, "copied"}};
}

QString HistoryListModel::sectionTitle(const QString& key, const QString&) const {
  if (key == m_todayKey) return QStringLiteral("Today");
  if (key == m_yesterdayKey) return QStringLiteral("Yesterday");
  auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.dayKey == key; });
  return at == m_rows.end() ? QString() : qt(m_context.formats().dayTitle(at->entry.date));
}

void HistoryListModel::refreshDay() {
  auto& formats = m_context.formats();
  auto today = formats.dayOf(m_context.now());
  QString todayKey = qt(today.key());
  if (todayKey == m_todayKey) return;
  m_todayKey = todayKey;
  m_yesterdayKey = qt(formats.dayBefore(today).key());
  Q_EMIT dayChanged();
}

HistoryListModel::Row HistoryListModel::makeRow(const Dictation& d) const {
  auto& formats = m_context.formats();
  // The 42 px column holds "12:56" but not its AM/PM marker: let the line break before the
  // marker (ICU joins them with a no-break space) rather than after the colon.
  QString clock = qt(formats.clockTime(d.date)).replace(QChar(0x202F), u' ');
  return Row{d, qt(formats.dayOf(d.date).key()), clock};
}

int HistoryListModel::rowOf(const Uuid& id) const {
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].entry.id == id) return static_cast<int>(i);
  return -1;
}

// Brings the rows to the store's entries sorted by date, announcing each run of removed and
// inserted rows; what is left keeps its place, so delegates and their state survive.
void HistoryListModel::sync() {
  const auto& entries = m_context.history().entries();
  std::vector<const Dictation*> wanted;
  wanted.reserve(entries.size());
  for (const auto& e : entries) wanted.push_back(&e);
  std::stable_sort(wanted.begin(), wanted.end(), [](const Dictation* a, const Dictation* b) { return a->date > b->date; });

  syncRows(
      m_rows, wanted, [](const Row& r) -> const Uuid& { return r.entry.id; },
      [](const Dictation* d) -> const Uuid& { return d->id; },
      [](const Row& r, const Dictation* d) { return sameContent(r.entry, *d); },
      [this](const Dictation* d) { return makeRow(*d); }, false);
  // A row's marks go with it.
  auto gone = [this](const Uuid& id) { return rowOf(id) < 0; };
  std::erase_if(m_expanded, gone);
  std::erase_if(m_copied, gone);
}

void HistoryListModel::toggleExpanded(int row) {
  if (row < 0 || row >= rowCount()) return;
  const Uuid& id = m_rows[static_cast<std::size_t>(row)].entry.id;
  if (!m_expanded.erase(id)) m_expanded.insert(id);
  QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at, {expanded});
}

void HistoryListModel::setCopied(const Uuid& id, bool on) {
  bool changed = on ? m_copied.insert(id).second : m_copied.erase(id) > 0;
  int row = rowOf(id);
  if (!changed || row < 0) return;
  QModelIndex at = index(row);
  Q_EMIT dataChanged(at, at, {copied});
}

void HistoryListModel::copy(int row) {
  if (row < 0 || row >= rowCount()) return;
  const Dictation& entry = m_rows[static_cast<std::size_t>(row)].entry;
  m_context.copy(qt(entry.text));
  const Uuid id = entry.id;
  setCopied(id, true);
  // An earlier click's reset still runs: the mark goes 1.5 s after the first click.
  std::erase_if(m_copyTimers, [](const TimerHandle& t) { return !t.pending(); });
  auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kCopiedSeconds));
  m_copyTimers.push_back(m_context.executor().postAfter(delay, [this, id] { setCopied(id, false); }));
}

}  // namespace vuro
