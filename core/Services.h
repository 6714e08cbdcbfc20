#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "core/AccountStore.h"
#include "core/HistoryStore.h"
#include "core/HttpTransport.h"
#include "core/NotesStore.h"
#include "core/ServerClient.h"
#include "core/ServiceClients.h"
#include "core/SettingsStore.h"
#include "core/async/Executor.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// The program's services: made once by the application, the command-line mode or a test,
// and handed to what needs them. The stores' `shared()` accessors answer with this instance.
// Nothing is read from disk until load(), or for the settings their first reader. Main thread
// only, like the stores it holds.
class Services {
 public:
  struct Options {
    ServerClient::Device device;               // this computer, from the platform
    std::shared_ptr<HttpTransport> transport;  // none: libcurl
    std::size_t workerThreads = 4;
  };

  // The paths are those of the home folder in force now (see paths::home()).
  Services(Executor& executor, Options options);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The instance alive now; there is at most one at a time.
  static Services& shared();
  static bool exists();

  // Reads the settings, the history, the notes and the account file into their stores.
  void load();
  // The same, but the notes are read on the worker pool and published through the executor
  // later: the program's launch does not wait for a large notes folder. Sweeps the leftovers
  // first, as the program's start.
  void loadInBackground();
  // Removes what writes cut short by a crash left in the data folder and the notes folder:
  // temporary copies of our files older than kLeftoverAge (the notes folder's on the workers).
  void sweepLeftovers();
  static constexpr std::chrono::seconds kLeftoverAge{60};

  Executor& executor() { return m_executor; }
  WorkerPool& workers() { return m_workers; }
  // The data folder (config.json, account.json, history.jsonl, Notes/) and the log folder.
  const std::filesystem::path& appData() const { return m_appData; }
  const std::filesystem::path& logFolder() const { return m_logFolder; }
  SettingsStore& settings() { return m_settings; }
  const ServiceClients& clients() const { return m_clients; }
  HistoryStore& history() { return m_history; }
  NotesStore& notes() { return m_notes; }
  AccountStore& account() { return m_account; }

 private:
  Executor& m_executor;
  std::filesystem::path m_appData;
  std::filesystem::path m_logFolder;
  SettingsStore m_settings;
  ServiceClients m_clients;  // made from m_settings' snapshot
  HistoryStore m_history;
  NotesStore m_notes;
  // The pool outlives nothing that posts through it: the account store's requests end first.
  WorkerPool m_workers;
  AccountStore m_account;
};

}  // namespace vuro
