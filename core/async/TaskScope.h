#pragma once
#include <cstddef>
#include <list>
#include <memory>
#include <stop_token>

#include "core/async/Task.h"

namespace vuro {
class Executor;

namespace detail {
struct ScopeRoot;
}

// Owns the tasks it spawns and the stop request they share. The owner of a member coroutine
// holds its scope as its LAST member, so the scope (and every frame using `this`) dies first.
// Use it on the executor's thread; requestStop() and stopRequested() work from any thread.
// An exception escaping a spawned task ends the process, like one escaping a thread: fallible
// work returns Result instead.
class TaskScope {
 public:
  explicit TaskScope(Executor& executor);
  // Destroys the frames of tasks still running, then requests stop (for worker jobs that hold
  // the token). Resumes already posted, timers and worker jobs in flight find the task gone.
  ~TaskScope();
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;

  // Posts the start of `task`; never runs it inline.
  void spawn(Task<void> task);
  // Every task of the scope sees its stop token stopped, now and later; sleeps end early.
  void requestStop() noexcept { m_stop.request_stop(); }
  bool stopRequested() const noexcept { return m_stop.stop_requested(); }
  // Spawned tasks that have not finished yet.
  std::size_t active() const noexcept { return m_roots.size(); }
  Executor& executor() const noexcept { return m_executor; }

 private:
  friend struct detail::ScopeRoot;

  Executor& m_executor;
  std::stop_source m_stop;
  std::list<std::shared_ptr<detail::ScopeRoot>> m_roots;
};

}  // namespace vuro
