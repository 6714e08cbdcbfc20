#include "core/async/SleepFor.h"

#include "core/async/Executor.h"

namespace vuro {

bool SleepFor::suspend(Resumer resumer) {
  if (resumer.stopToken().stop_requested()) return false;
  m_state = std::make_shared<State>();
  m_state->resumer = std::move(resumer);
  m_timer = m_state->resumer.executor().postAfter(m_duration, [state = m_state] {
    if (state->settled.exchange(true, std::memory_order_acq_rel)) return;
    state->elapsed = true;
    state->resumer.resumeNow();
  });
  m_onStop.emplace(m_state->resumer.stopToken(), OnStop{m_state});
  return true;
}

void SleepFor::OnStop::operator()() const {
  if (state->settled.exchange(true, std::memory_order_acq_rel)) return;
  state->resumer.post();
}

bool SleepFor::await_resume() noexcept {
  m_onStop.reset();
  m_timer.cancel();
  return m_state && m_state->elapsed;
}

}  // namespace vuro
