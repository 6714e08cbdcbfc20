#include "core/async/TimerQueue.h"

#include <algorithm>

namespace vuro {

TimerQueue::~TimerQueue() {
  auto entries = std::move(m_entries);
  for (auto& [key, state] : entries) Closure dropped = std::move(state->fn);
}

TimerHandle TimerQueue::add(TimePoint due, Closure fn) {
  auto state = std::make_shared<detail::TimerState>();
  state->fn = std::move(fn);
  m_entries.emplace(Key{due, m_seq++}, state);
  // Timers re-armed often leave cancelled shells behind far in the future; drop them now and then.
  if (m_entries.size() >= m_sweepAt) sweep();
  return TimerHandle(std::move(state));
}

std::optional<TimePoint> TimerQueue::nextDue() {
  dropCancelledFront();
  if (m_entries.empty()) return std::nullopt;
  return m_entries.begin()->first.first;
}

Closure TimerQueue::takeDue(TimePoint now) {
  dropCancelledFront();
  if (m_entries.empty() || m_entries.begin()->first.first > now) return {};
  auto state = std::move(m_entries.begin()->second);
  m_entries.erase(m_entries.begin());
  return std::move(state->fn);
}

std::size_t TimerQueue::size() const {
  return static_cast<std::size_t>(
      std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return bool(e.second->fn); }));
}

void TimerQueue::dropCancelledFront() {
  while (!m_entries.empty() && !m_entries.begin()->second->fn) m_entries.erase(m_entries.begin());
}

void TimerQueue::sweep() {
  std::erase_if(m_entries, [](const auto& e) { return !e.second->fn; });
  m_sweepAt = std::max<std::size_t>(64, m_entries.size() * 2);
}

}  // namespace vuro
