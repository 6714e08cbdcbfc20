#include "core/async/WorkerPool.h"

#include <pthread.h>

#include <utility>

namespace vuro {

WorkerPool::WorkerPool(std::size_t threads, std::string name) : m_threadCount(threads == 0 ? 1 : threads) {
  m_threads.reserve(m_threadCount);
  for (std::size_t i = 0; i < m_threadCount; ++i) {
    m_threads.emplace_back([this, name] {
      if (!name.empty()) pthread_setname_np(pthread_self(), name.c_str());
      work();
    });
  }
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::submit(Closure job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return false;
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
  return true;
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    threads.swap(m_threads);
  }
  m_wake.notify_all();
  for (auto& t : threads) t.join();
}

void WorkerPool::work() {
  for (;;) {
    Closure job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job();
  }
}

}  // namespace vuro
