#pragma once
#include <deque>
#include <memory>
#include <mutex>

#include "core/async/Executor.h"
#include "core/async/TimerQueue.h"

class QObject;
class QTimer;

namespace vuro {

// The executor of the desktop application: closures and timers run on the thread of Qt's
// event loop that made it (the GUI's main thread), between the loop's other events. A Qt
// application object must exist. post() is thread-safe; the rest belongs to that thread.
class QtExecutor final : public Executor {
 public:
  QtExecutor();
  ~QtExecutor() override;
  QtExecutor(const QtExecutor&) = delete;
  QtExecutor& operator=(const QtExecutor&) = delete;

  void post(Closure fn) override;
  TimerHandle postAfter(Duration delay, Closure fn) override;
  TimePoint now() const override;

 private:
  void drain();
  void runTimers();
  void arm();

  std::mutex m_mutex;
  std::deque<Closure> m_posted;
  bool m_drainQueued = false;
  TimerQueue m_timers;
  std::unique_ptr<QObject> m_context;  // receives the queued drains; gone, they are dropped
  std::unique_ptr<QTimer> m_timer;     // due at the earliest timer
};

}  // namespace vuro
