#pragma once
#include <concepts>
#include <memory>
#include <stop_token>

namespace vuro {
class Executor;

namespace detail {
// What every task of one spawned root shares: where it resumes, when it should stop, and a
// weak reference that expires when the root's frames are destroyed.
struct TaskContext {
  Executor* executor = nullptr;
  std::stop_token stopToken;
  std::weak_ptr<void> root;
};

// Promises whose coroutines carry a TaskContext (awaitables find their executor through it).
template <class P>
concept HasTaskContext = requires(P& p) {
  { p.context() } -> std::same_as<TaskContext*>;
};
}  // namespace detail

}  // namespace vuro
