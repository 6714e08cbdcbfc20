#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "core/async/Executor.h"
#include "core/async/TimerQueue.h"

namespace vuro {

// The main loop of the command-line mode and of --mcp: the real steady clock, no Qt.
// post() and quit() are thread-safe; run() belongs to the thread that owns the state.
class RunLoopExecutor final : public Executor {
 public:
  RunLoopExecutor() = default;
  ~RunLoopExecutor() override;

  void post(Closure fn) override;
  TimerHandle postAfter(Duration delay, Closure fn) override;
  TimePoint now() const override;

  // Runs closures and timers, waiting for more, until quit(). A quit() that came before run()
  // makes it return at once; either way run() returns after the closure in progress.
  void run();
  void quit();
  // Runs what is ready now without waiting (draining at shutdown); returns how many ran.
  std::size_t runUntilIdle();

 private:
  Closure takeReady();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Closure> m_posted;
  TimerQueue m_timers;
  bool m_quit = false;
};

}  // namespace vuro
