#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

#include "core/Signal.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The vocabulary page's rows and add field over the window's settings. Made by each page:
// giving it the window, and each later time the page comes on screen (`shown`), re-reads
// config.json, which writes nothing back; only add() and
// remove() change the settings, and the model writes them.
class DictionaryModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  Q_PROPERTY(QString word READ word WRITE setWord NOTIFY wordChanged)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY wordChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { WordRole = Qt::UserRole + 1 };

  explicit DictionaryModel(QObject* parent = nullptr);
  ~DictionaryModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  // Whether the page is on screen; true until told otherwise.
  bool shown() const { return m_shown; }
  void setShown(bool shown);
  QString word() const { return m_word; }
  void setWord(const QString& word);
  bool canAdd() const { return !trimmed(m_word).isEmpty(); }
  int count() const { return static_cast<int>(m_words.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The field's word, trimmed, at the end of the list unless it is blank or already there;
  // the field is emptied in every case.
  Q_INVOKABLE void add();
  // Removes the row only while it still holds `shown`: a click on a row drawn before the
  // list changed never removes another word.
  Q_INVOKABLE bool remove(int row, const QString& shown);

  // Whitespace and line breaks off both ends (Unicode's, as the field may hold any).
  static QString trimmed(const QString& text);

 Q_SIGNALS:
  void windowChanged();
  void shownChanged();
  void wordChanged();
  void countChanged();

 private:
  // What the model follows of a window bound to it.
  void bind(WindowContext& window);
  void follow(const std::vector<std::string>& words);

  WindowBinding m_window;
  bool m_shown = true;
  QString m_word;
  std::vector<std::string> m_words;
  Subscription m_config;
};

}  // namespace vuro
