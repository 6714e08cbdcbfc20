#pragma once
#include <QtQml/qqmlregistration.h>
#include <unordered_set>
#include <vector>

#include "core/Dictation.h"
#include "core/Signal.h"
#include "core/async/TimerHandle.h"
#include "ui/kit/SyncedListModel.h"

namespace vuro {

class HomeContext;

// The dictation history as rows, newest date first, each with its day's key (sections are
// keyed by date, so equal titles of different days never merge). Follows the store change by
// change: a new dictation is one inserted row, a trimmed one a removed row.
class HistoryListModel : public vuro::SyncedListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by HomeModel")
  Q_PROPERTY(QString todayKey READ todayKey NOTIFY dayChanged)

 public:
  enum Role {
    dayKey = Qt::UserRole,
    time,
    entryText,
    entryRaw,
    appName,
    isCommand,
    differs,
    expanded,
    copied,
  };
  // Seconds the copy confirmation shows.
  static constexpr double kCopiedSeconds = 1.5;

  explicit HistoryListModel(HomeContext& context, QObject* parent = nullptr);
  ~HistoryListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString todayKey() const { return m_todayKey; }
  // "Today", "Yesterday" or the weekday, day and month of the day with this key. Views pass
  // todayKey too, only so that their binding reads the title again when the day turns.
  Q_INVOKABLE QString sectionTitle(const QString& dayKey, const QString& todayKey = {}) const;
  Q_INVOKABLE void toggleExpanded(int row);
  // Copies the row's final text and shows the confirmation for 1.5 s after each click.
  Q_INVOKABLE void copy(int row);

  // Re-reads the current day (at midnight, or when the wall clock moved).
  void refreshDay();
  const Dictation& entryAt(int row) const { return m_rows[static_cast<std::size_t>(row)].entry; }

 Q_SIGNALS:
  void dayChanged();

 private:
  struct Row {
    Dictation entry;
    QString dayKey;
    QString time;
  };
  Row makeRow(const Dictation& d) const;
  void sync();
  int rowOf(const Uuid& id) const;
  void setCopied(const Uuid& id, bool copied);

  HomeContext& m_context;
  std::vector<Row> m_rows;
  QString m_todayKey;
  QString m_yesterdayKey;
  std::unordered_set<Uuid> m_expanded;
  std::unordered_set<Uuid> m_copied;
  std::vector<TimerHandle> m_copyTimers;  // each ends with the model, so with its page
  Subscription m_subscription;
};

}  // namespace vuro
