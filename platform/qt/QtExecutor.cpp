#include "platform/qt/QtExecutor.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace vuro {

QtExecutor::QtExecutor() : m_context(std::make_unique<QObject>()), m_timer(std::make_unique<QTimer>()) {
  m_timer->setSingleShot(true);
  m_timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(m_timer.get(), &QTimer::timeout, m_context.get(), [this] { runTimers(); });
}

QtExecutor::~QtExecutor() {
  m_timer.reset();
  m_context.reset();
  std::deque<Closure> posted;
  std::lock_guard lock(m_mutex);
  posted.swap(m_posted);
}

void QtExecutor::post(Closure fn) {
  {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(fn));
    if (m_drainQueued) return;
    m_drainQueued = true;
  }
  // One queued call drains everything posted until it runs, in order.
  QMetaObject::invokeMethod(m_context.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void QtExecutor::drain() {
  std::deque<Closure> batch;
  {
    std::lock_guard lock(m_mutex);
    batch.swap(m_posted);
    m_drainQueued = false;
  }
  // What these post goes to the next drain, after them.
  for (auto& fn : batch) fn();
}

TimerHandle QtExecutor::postAfter(Duration delay, Closure fn) {
  TimerHandle handle = m_timers.add(Clock::now() + delay, std::move(fn));
  arm();
  return handle;
}

TimePoint QtExecutor::now() const { return Clock::now(); }

void QtExecutor::runTimers() {
  // One at a time: a timer may cancel or add others.
  while (Closure fn = m_timers.takeDue(Clock::now())) fn();
  arm();
}

void QtExecutor::arm() {
  auto due = m_timers.nextDue();
  if (!due) {
    m_timer->stop();
    return;
  }
  // Rounded up, so the timer never fires before the earliest one is due.
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
  m_timer->start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
}

}  // namespace vuro
