#include "core/SettingsStore.h"

#include <filesystem>
#include <system_error>

#include "core/Services.h"

namespace vuro {

SettingsStore::SettingsStore() = default;

SettingsStore& SettingsStore::shared() { return Services::shared().settings(); }

void SettingsStore::load() {
  if (!m_loaded) read(false);
}

void SettingsStore::reload() { read(true); }

void SettingsStore::fileChanged() {
  std::error_code ec;
  // Gone for a moment while an editor saves: writing the defaults now could replace the file
  // it is about to put there. Its arrival is a change of its own.
  if (m_loaded && !std::filesystem::exists(std::filesystem::symlink_status(Config::file(), ec))) {
    // A broken file removed is no longer a reason to refuse: nothing is left to keep aside.
    m_keepUnreadable = false;
    m_error.set(std::nullopt);
    return;
  }
  read(true);
}

void SettingsStore::read(bool reportUnwritten) {
  m_loaded = true;
  std::error_code ec;
  const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(Config::file(), ec));
  auto loaded = Config::load();
  if (!loaded && missing) {
    // The defaults could not be written: the settings in use stay. The first reading serves
    // the defaults quietly; a later one says why nothing can be saved.
    if (reportUnwritten) m_error.set(loaded.failure().description());
    return;
  }
  m_keepUnreadable = !loaded;
  if (!loaded) return m_error.set(loaded.failure().description());
  publish(std::move(loaded).value());
  m_error.set(std::nullopt);
}

Result<void> SettingsStore::set(Config config) {
  load();
  publish(std::move(config));
  if (m_keepUnreadable) {
    if (auto kept = Config::keepUnreadable(); !kept) return kept;
    m_keepUnreadable = false;
  }
  if (auto written = m_config.get().write(); !written) return written;
  m_error.set(std::nullopt);
  return {};
}

void SettingsStore::publish(Config config) {
  m_snapshot->set(config);
  m_config.set(std::move(config));
}

const Config& SettingsStore::config() {
  load();
  return m_config.get();
}

Subscription SettingsStore::subscribe(Slot slot) {
  load();
  return m_config.subscribe(std::move(slot));
}

Subscription SettingsStore::subscribeChanges(Slot slot) {
  load();
  return m_config.subscribeChanges(std::move(slot));
}

const std::optional<std::string>& SettingsStore::error() {
  load();
  return m_error.get();
}

Subscription SettingsStore::subscribeErrorChanges(ErrorSlot slot) { return m_error.subscribeChanges(std::move(slot)); }

}  // namespace vuro
