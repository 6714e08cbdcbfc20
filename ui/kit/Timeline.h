#pragma once
#include <QObject>
#include <functional>

#include "core/Date.h"
#include "core/async/Clock.h"
#include "core/async/TimerHandle.h"

namespace vuro {

class Executor;

// Tells a view when to redraw a running clock: every second from the moment it is made, or
// at the start of every minute of the wall clock. Its timer ends with it, so with its view.
class Timeline : public QObject {
  Q_OBJECT
  Q_PROPERTY(quint64 ticks READ ticks NOTIFY ticked)

 public:
  enum class Schedule { everySecond, everyMinute };
  using WallClock = std::function<Date()>;

  Timeline(Executor& executor, Schedule schedule, WallClock clock = &Date::now, QObject* parent = nullptr);
  ~Timeline() override;

  quint64 ticks() const { return m_ticks; }

 Q_SIGNALS:
  void ticked();

 private:
  void arm();

  Executor& m_executor;
  Schedule m_schedule;
  WallClock m_clock;
  TimePoint m_start;
  quint64 m_ticks = 0;
  TimerHandle m_timer;
};

}  // namespace vuro
