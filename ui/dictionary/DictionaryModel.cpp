#include "ui/dictionary/DictionaryModel.h"

#include <algorithm>

#include "ui/kit/WindowContext.h"
#include "ui/model/MainModel.h"

namespace vuro {

DictionaryModel::DictionaryModel(QObject* parent)
    : QAbstractListModel(parent),
      m_window(*this, {.release = [this] { m_config.reset(); },
                       .bind = [this](WindowContext& window) { bind(window); },
                       .refresh =
                           [this] {
                             if (!m_window) follow({});
                           },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {}

DictionaryModel::~DictionaryModel() = default;

void DictionaryModel::setWindow(WindowContext* window) { m_window.set(window); }

void DictionaryModel::bind(WindowContext& window) {
  // Shown: the list shows what the file holds now.
  if (m_shown) window.model().reloadConfig();
  m_config = window.model().settings().subscribe([this](const Config& c) { follow(c.vocabulary); });
}

void DictionaryModel::setShown(bool shown) {
  if (m_shown == shown) return;
  m_shown = shown;
  if (shown && m_window) m_window->model().reloadConfig();
  Q_EMIT shownChanged();
}

void DictionaryModel::setWord(const QString& word) {
  if (m_word == word) return;
  m_word = word;
  Q_EMIT wordChanged();
}

QString DictionaryModel::trimmed(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text.at(start).isSpace()) ++start;
  while (end > start && text.at(end - 1).isSpace()) --end;
  return text.mid(start, end - start);
}

void DictionaryModel::add() {
  const std::string t = trimmed(m_word).toStdString();
  setWord(QString());
  if (t.empty() || !m_window) return;
  Config config = m_window->model().config();
  if (std::find(config.vocabulary.begin(), config.vocabulary.end(), t) != config.vocabulary.end()) return;
  config.vocabulary.push_back(t);
  m_window->model().setConfig(std::move(config));
}

bool DictionaryModel::remove(int row, const QString& shown) {
  if (!m_window) return false;
  Config config = m_window->model().config();
  if (row < 0 || row >= static_cast<int>(config.vocabulary.size())) return false;
  if (config.vocabulary[static_cast<std::size_t>(row)] != shown.toStdString()) return false;
  config.vocabulary.erase(config.vocabulary.begin() + row);
  m_window->model().setConfig(std::move(config));
  return true;
}

// The list as it changed: one word added at the end or one removed is announced as that
// row; anything else (a reload of an edited file) as a new list.
void DictionaryModel::follow(const std::vector<std::string>& words) {
  if (words == m_words) return;
  const std::size_t before = m_words.size();
  if (words.size() > before && std::equal(m_words.begin(), m_words.end(), words.begin())) {
    beginInsertRows({}, static_cast<int>(before), static_cast<int>(words.size()) - 1);
    m_words = words;
    endInsertRows();
  } else if (words.size() + 1 == before) {
    auto gone = std::mismatch(words.begin(), words.end(), m_words.begin()).second - m_words.begin();
    if (std::equal(words.begin() + gone, words.end(), m_words.begin() + gone + 1)) {
      beginRemoveRows({}, static_cast<int>(gone), static_cast<int>(gone));
      m_words = words;
      endRemoveRows();
    } else {
      beginResetModel();
      m_words = words;
      endResetModel();
    }
  } else {
    beginResetModel();
    m_words = words;
    endResetModel();
  }
  if (static_cast<std::size_t>(count()) != before) Q_EMIT countChanged();
}

int DictionaryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant DictionaryModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  if (role != WordRole && role != Qt::DisplayRole) return {};
  return QString::fromStdString(m_words[static_cast<std::size_t>(index.row())]);
}

QHash<int, QByteArray> DictionaryModel::roleNames() const { return {{WordRole, "word"}}; }

}  // namespace vuro
