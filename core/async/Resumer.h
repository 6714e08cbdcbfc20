#pragma once
#include <coroutine>
#include <memory>
#include <stop_token>

#include "core/async/TaskContext.h"

namespace vuro {
class Executor;

// What an awaitable keeps to resume its suspended task later. Every resume first checks that
// the task's root is still alive, so a scope may die while a timer or a worker job is in flight.
class Resumer {
 public:
  Resumer() = default;
  template <detail::HasTaskContext P>
  explicit Resumer(std::coroutine_handle<P> handle) : Resumer(handle, handle.promise().context()) {}

  // Any thread: posts the resume to the task's executor; never resumes inline.
  void post() const;
  // The executor's thread (a timer, a posted closure): resumes at once.
  void resumeNow() const;
  Executor& executor() const { return *m_executor; }
  const std::stop_token& stopToken() const { return m_stopToken; }

 private:
  Resumer(std::coroutine_handle<> handle, detail::TaskContext* context);

  std::coroutine_handle<> m_handle;
  Executor* m_executor = nullptr;
  std::weak_ptr<void> m_root;
  std::stop_token m_stopToken;
};

}  // namespace vuro
