#include "core/async/Resumer.h"

#include <cassert>

#include "core/async/Executor.h"

namespace vuro {

Resumer::Resumer(std::coroutine_handle<> handle, detail::TaskContext* context)
    : m_handle(handle),
      m_executor(context->executor),
      m_root(context->root),
      m_stopToken(context->stopToken) {
  assert(m_executor);
}

void Resumer::post() const {
  m_executor->post([handle = m_handle, root = m_root] {
    // Holding the root for the whole resume: its frames cannot be freed under our feet.
    if (auto alive = root.lock()) handle.resume();
  });
}

void Resumer::resumeNow() const {
  // Copies: `this` may live in the frame being resumed.
  std::coroutine_handle<> handle = m_handle;
  if (auto alive = m_root.lock()) handle.resume();
}

}  // namespace vuro
