#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/async/Closure.h"

namespace vuro {

// A fixed set of threads for blocking work (HTTP, decoding, recognition), jobs taken in FIFO
// order; with one thread, a serial queue (the log's, the sound server's requests). Jobs own
// their inputs and report back by posting to an executor, which must outlive the pool.
// Shutting down runs the jobs already queued, then joins.
class WorkerPool {
 public:
  // `name` (at most 15 bytes) names the threads for debuggers and `top -H`.
  explicit WorkerPool(std::size_t threads, std::string name = {});
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. False (and `job` dropped unrun) once shutdown() has begun.
  bool submit(Closure job);
  // Stops taking jobs, finishes the queued ones and joins the threads. Idempotent; never call it
  // from a job.
  void shutdown();
  std::size_t threadCount() const { return m_threadCount; }

 private:
  void work();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Closure> m_jobs;
  bool m_stopping = false;
  std::size_t m_threadCount;
  std::vector<std::thread> m_threads;
};

}  // namespace vuro
