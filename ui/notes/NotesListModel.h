#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

#include "core/Date.h"
#include "core/ListChange.h"
#include "core/NoteEntry.h"
#include "core/Signal.h"
#include "core/Uuid.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

class DisplayFormats;
struct Note;

// The notes of the store as rows, in the store's order (newest first). Follows the store
// change by change: a new note is one inserted row, a saved one a changed row only when
// something the row shows changed (a live save of the transcript announces nothing).
class NotesListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    noteId = Qt::UserRole,
    title,
    meta,
    summaryLine,
    recording,
  };

  explicit NotesListModel(QObject* parent = nullptr);
  ~NotesListModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  int count() const { return static_cast<int>(m_rows.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The date and time of the note, then its length when it was ever recorded.
  static std::string metaLine(const DisplayFormats& formats, Date created, double duration);
  // The first non-empty line of a summary, unchanged; nothing when it has none.
  static std::optional<std::string> firstLine(const std::string& summary);

 Q_SIGNALS:
  void windowChanged();
  void countChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  struct Row {
    Uuid id;
    QString title;
    Date created;
    double duration = 0;
    QString summaryLine;
    bool operator==(const Row&) const = default;
  };
  static Row makeRow(const NoteEntry& note);
  void follow(const ListChange& change);
  void reload();
  void recorderMoved(const std::optional<Uuid>& id);
  int rowOf(const Uuid& id) const;
  void detach();

  WindowBinding m_window;
  std::vector<Row> m_rows;
  std::optional<Uuid> m_recording;
  Subscription m_store;
  Subscription m_recorder;
};

}  // namespace vuro
