#include "core/async/TaskScope.h"

#include <coroutine>
#include <exception>
#include <utility>

#include "core/async/Executor.h"

namespace vuro {

namespace detail {

namespace {

struct RootPromise;

// The frame at the bottom of each spawned task: it awaits the task and tells the scope when done.
struct RootTask {
  using promise_type = RootPromise;
  std::coroutine_handle<RootPromise> handle;
};

struct RootPromise {
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<RootPromise> self) noexcept;
    void await_resume() noexcept {}
  };

  RootTask get_return_object() noexcept { return {std::coroutine_handle<RootPromise>::from_promise(*this)}; }
  std::suspend_always initial_suspend() noexcept { return {}; }
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  // Spawned tasks report failures as values; an exception here is a bug worth stopping for.
  void unhandled_exception() noexcept { std::terminate(); }
  TaskContext* context() const noexcept { return m_context; }

  TaskContext* m_context = nullptr;
  ScopeRoot* m_root = nullptr;
};

RootTask runRoot(Task<void> task) { co_await std::move(task); }

}  // namespace

struct ScopeRoot {
  ~ScopeRoot() {
    if (handle) handle.destroy();
  }

  // Called from the root's final suspension: leaves the scope, and frees the finished frames
  // later, once the resume in progress has unwound.
  void finished() {
    if (!scope) return;
    std::shared_ptr<ScopeRoot> self = std::move(*position);
    scope->m_roots.erase(position);
    scope = nullptr;
    context.executor->post([self = std::move(self)] {});
  }

  TaskContext context;
  std::coroutine_handle<RootPromise> handle;
  TaskScope* scope = nullptr;
  std::list<std::shared_ptr<ScopeRoot>>::iterator position;
};

namespace {
void RootPromise::FinalAwaiter::await_suspend(std::coroutine_handle<RootPromise> self) noexcept {
  self.promise().m_root->finished();
}
}  // namespace

}  // namespace detail

TaskScope::TaskScope(Executor& executor) : m_executor(executor) {}

TaskScope::~TaskScope() {
  auto roots = std::move(m_roots);
  m_roots.clear();
  for (auto& root : roots) root->scope = nullptr;
  // A root whose resume is on the stack right now (its task destroyed our owner) is kept alive
  // by that resume and freed when it returns.
  roots.clear();
  // After the frames, so their stop callbacks are gone and post nothing; worker jobs holding
  // the token still see it.
  m_stop.request_stop();
}

void TaskScope::spawn(Task<void> task) {
  auto root = std::make_shared<detail::ScopeRoot>();
  root->context.executor = &m_executor;
  root->context.stopToken = m_stop.get_token();
  root->context.root = root;
  root->handle = detail::runRoot(std::move(task)).handle;
  root->handle.promise().m_context = &root->context;
  root->handle.promise().m_root = root.get();
  root->scope = this;
  m_roots.push_back(root);
  root->position = std::prev(m_roots.end());
  m_executor.post([weak = std::weak_ptr<detail::ScopeRoot>(root)] {
    if (auto alive = weak.lock()) alive->handle.resume();
  });
}

}  // namespace vuro
