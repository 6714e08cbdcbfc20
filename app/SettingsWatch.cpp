#include "app/SettingsWatch.h"

#include "core/Files.h"
#include "core/Log.h"

namespace vuro {

SettingsWatch::SettingsWatch(FileWatcher& watcher, SettingsStore& settings) : m_watcher(watcher) {
  // The folder is followed, not the file, which may not be there yet: it must exist.
  (void)files::createFolders(Config::directory(), std::filesystem::perms::owner_all);
  auto watched = m_watcher.watch(Config::file(), [&settings] { settings.fileChanged(); });
  if (!watched) Log::write("settings not watched " + watched.failure().description());
  m_watching = watched.ok();
}

SettingsWatch::~SettingsWatch() { m_watcher.stop(); }

}  // namespace vuro
