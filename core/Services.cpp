#include "core/Services.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Note.h"
#include "core/Paths.h"

namespace vuro {
namespace {

Services* g_current = nullptr;

}  // namespace

Services::Services(Executor& executor, Options options)
    : m_executor(executor),
      m_appData(paths::appData()),
      m_logFolder(paths::logFolder()),
      m_clients(std::move(options.device), std::move(options.transport), m_settings.snapshot()),
      m_history(m_appData / "history.jsonl"),
      m_notes(&executor),
      m_workers(options.workerThreads),
      m_account(executor, m_workers, m_clients) {
  m_history.writeOn(m_workers, executor);
  assert(!g_current && "one Services at a time");
  g_current = this;
}

Services::~Services() {
  // The pool's threads are joined before the store goes: a load must not hold them up.
  m_notes.cancelLoad();
  if (g_current == this) g_current = nullptr;
}

Services& Services::shared() {
  assert(g_current && "the application, the command-line mode or the test makes the Services first");
  return *g_current;
}

bool Services::exists() { return g_current != nullptr; }

void Services::load() {
  m_settings.load();
  m_history.load();
  m_notes.load(m_workers);
  m_account.load();
}

void Services::sweepLeftovers() {
  // Only the copies of the files we write: the folder is ours, but a user may keep more in it.
  static const std::string written[] = {"config.json", "account.json", "history.jsonl", "main-window.json",
                                        "calendar-access.json"};
  std::size_t removed = files::sweep(m_appData, kLeftoverAge, [](const std::string& name) {
    auto of = files::temporaryOf(name);
    return of && std::find(std::begin(written), std::end(written), *of) != std::end(written);
  });
  if (removed) Log::write("leftovers removed count=" + std::to_string(removed));
  auto notes = [folder = Note::folder()] {
    std::size_t count = files::sweep(folder, kLeftoverAge, [](const std::string& name) {
      auto of = files::temporaryOf(name);
      return of && std::filesystem::path(*of).extension() == ".json";
    });
    if (count) Log::write("note leftovers removed count=" + std::to_string(count));
  };
  if (!m_workers.submit(notes)) notes();
}

void Services::loadInBackground() {
  sweepLeftovers();
  m_settings.load();
  m_history.load();
  m_notes.loadInBackground(m_workers, m_executor);
  m_account.load();
}

}  // namespace vuro
