#pragma once
#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vuro {

// A list model that follows a list kept elsewhere, row by row, so that delegates and their
// state survive its changes. Models name it `vuro::SyncedListModel` as their base: Qt's QML type
// registrar does not find it by its bare name.
class SyncedListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 protected:
  using QAbstractListModel::QAbstractListModel;

  // Brings `rows` to `wanted` (both in one order): each run of rows no longer wanted is one
  // removal, from the bottom so the indices above stay valid; each run of wanted rows missing at
  // its place one insertion; a kept row whose content differs is replaced and announced. Kept
  // rows out of the wanted order, or wanted keys that repeat where `repeatsReset` says so, reset
  // the model instead. The keys are `key(row)` and `wantedKey(item)`; `same(row, item)` compares
  // contents; `make(item)` makes a row and may take the item's memory.
  template <class Row, class Wanted, class RowKey, class WantedKey, class Same, class Make>
  void syncRows(std::vector<Row>& rows, std::vector<Wanted>& wanted, RowKey key, WantedKey wantedKey, Same same,
                Make make, bool repeatsReset) {
    using Key = std::decay_t<std::invoke_result_t<WantedKey, const Wanted&>>;
    std::unordered_map<Key, std::size_t> position;
    for (std::size_t i = 0; i < wanted.size(); ++i) position.emplace(wantedKey(wanted[i]), i);
    for (std::size_t end = rows.size(); end > 0;) {
      if (position.count(key(rows[end - 1]))) {
        --end;
        continue;
      }
      std::size_t begin = end - 1;
      while (begin > 0 && !position.count(key(rows[begin - 1]))) --begin;
      beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(begin), rows.begin() + static_cast<std::ptrdiff_t>(end));
      endRemoveRows();
      end = begin;
    }
    std::size_t last = 0;
    bool ordered = !repeatsReset || position.size() == wanted.size();
    for (const Row& r : rows) {
      std::size_t p = position.at(key(r));
      if (p < last) ordered = false;
      last = p;
    }
    if (!ordered) {
      beginResetModel();
      rows.clear();
      for (auto& item : wanted) rows.push_back(make(item));
      endResetModel();
      return;
    }
    std::size_t row = 0;
    for (std::size_t i = 0; i < wanted.size();) {
      if (row < rows.size() && key(rows[row]) == wantedKey(wanted[i])) {
        if (!same(rows[row], wanted[i])) {
          rows[row] = make(wanted[i]);
          QModelIndex at = index(static_cast<int>(row));
          Q_EMIT dataChanged(at, at);
        }
        ++row;
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < wanted.size() && (row >= rows.size() || wantedKey(wanted[j]) != key(rows[row]))) ++j;
      beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + (j - i) - 1));
      std::vector<Row> fresh;
      fresh.reserve(j - i);
      for (std::size_t k = i; k < j; ++k) fresh.push_back(make(wanted[k]));
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(row), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
      endInsertRows();
      row += j - i;
      i = j;
    }
  }
};

}  // namespace vuro
