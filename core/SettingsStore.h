#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/Config.h"
#include "core/Published.h"
#include "core/Result.h"

namespace vuro {

// The newest settings, for code that runs off the main thread (the service clients are made
// on the workers). The store replaces it at every change.
class SettingsSnapshot {
 public:
  Config get() const {
    std::lock_guard lock(m_mutex);
    return m_config;
  }
  void set(Config config) {
    std::lock_guard lock(m_mutex);
    m_config = std::move(config);
  }

 private:
  mutable std::mutex m_mutex;
  Config m_config;
};

// The one owner of the settings: config.json read once and kept in memory, written whole by
// set(), read again by reload() when the file changed on disk. A missing file is written with
// the defaults when it is read (Config::load). Main thread only; the first reader loads the
// file when load() has not run yet.
class SettingsStore {
 public:
  using Slot = std::function<void(const Config&)>;
  using ErrorSlot = std::function<void(const std::optional<std::string>&)>;

  // Reads nothing yet.
  SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  // The store of the program's Services.
  static SettingsStore& shared();

  // Reads config.json unless it has been read already.
  void load();
  // Reads config.json again. A file that does not load leaves the settings in memory as they
  // were and its message in error(); the first set() keeps that file as config.json.bad. So
  // does a missing file whose defaults cannot be written (at the first reading, quietly).
  void reload();
  // The file watch's reading: as reload(), but a file that has gone leaves the settings in use,
  // clears the error of a broken one and writes nothing.
  void fileChanged();
  // Publishes `config` and writes config.json atomically. A failed write leaves the new
  // settings in use and the old file on disk; the failure is the caller's to show.
  Result<void> set(Config config);

  const Config& config();
  // Each calls the slot at once with the current value, then on every change.
  Subscription subscribe(Slot slot);
  Subscription subscribeChanges(Slot slot);
  // Why config.json did not load at the last reading; none when it did, or was missing.
  const std::optional<std::string>& error();
  Subscription subscribeErrorChanges(ErrorSlot slot);

  std::shared_ptr<const SettingsSnapshot> snapshot() const { return m_snapshot; }

 private:
  void read(bool reportUnwritten);
  void publish(Config config);

  bool m_loaded = false;
  bool m_keepUnreadable = false;  // the file on disk did not load: keep it before writing over it
  Published<Config> m_config;
  Published<std::optional<std::string>> m_error;
  std::shared_ptr<SettingsSnapshot> m_snapshot = std::make_shared<SettingsSnapshot>();
};

}  // namespace vuro
