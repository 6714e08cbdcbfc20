#pragma once
#include "core/SettingsStore.h"
#include "platform/FileWatcher.h"

namespace vuro {

// Has the settings store read config.json again whenever the file changes on disk: an
// editor's save, another copy of the program. The store's own writes come back too, and a
// reading that finds the same settings announces nothing. Follows until it is destroyed.
class SettingsWatch {
 public:
  // The watcher and the store outlive it. A folder that cannot be followed is logged: the
  // settings then change only through the program.
  SettingsWatch(FileWatcher& watcher, SettingsStore& settings);
  ~SettingsWatch();
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  bool watching() const { return m_watching; }

 private:
  FileWatcher& m_watcher;
  bool m_watching = false;
};

}  // namespace vuro
