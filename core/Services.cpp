#include "core/Services.h"

#include <cassert>

#include "core/Paths.h"

namespace vuro {
namespace {

Services* g_current = nullptr;

}  // namespace

Services::Services(Executor& executor, Options options)
    : m_executor(executor),
      m_appData(paths::appData()),
      m_logFolder(paths::logFolder()),
      m_clients(std::move(options.device), std::move(options.transport)),
      m_history(m_appData / "history.jsonl"),
      m_notes(&executor),
      m_workers(options.workerThreads),
      m_account(executor, m_workers, m_clients) {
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
  m_history.load();
  m_notes.load(m_workers);
  m_account.load();
}

void Services::loadInBackground() {
  m_history.load();
  m_notes.loadInBackground(m_workers, m_executor);
  m_account.load();
}

}  // namespace vuro
