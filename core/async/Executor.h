#pragma once
#include "core/async/Clock.h"
#include "core/async/Closure.h"
#include "core/async/TimerHandle.h"

namespace vuro {

// The queue of the thread that owns the state (the main thread). Backends: Qt's event loop,
// RunLoopExecutor (command line, --mcp), ManualExecutor (tests, virtual clock).
class Executor {
 public:
  virtual ~Executor() = default;
  // Any thread. Never runs `fn` inline; closures run in the order they were posted.
  virtual void post(Closure fn) = 0;
  // Executor thread. Runs `fn` once `delay` has passed; timers run in (due, posting) order.
  // The returned handle cancels the timer when destroyed (detach() to let it run regardless).
  [[nodiscard]] virtual TimerHandle postAfter(Duration delay, Closure fn) = 0;
  // The only clock timing code reads.
  virtual TimePoint now() const = 0;
};

}  // namespace vuro
