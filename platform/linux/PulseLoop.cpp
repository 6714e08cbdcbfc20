#include "platform/linux/PulseLoop.h"

#include <mutex>

namespace vuro {

std::shared_ptr<PulseLoop> PulseLoop::shared() {
  static std::mutex lock;
  static std::weak_ptr<PulseLoop> current;
  std::lock_guard guard(lock);
  auto loop = current.lock();
  if (!loop) {
    loop = std::shared_ptr<PulseLoop>(new PulseLoop());
    current = loop;
  }
  return loop;
}

PulseLoop::PulseLoop() {
  m_loop = pa_threaded_mainloop_new();
  pa_threaded_mainloop_set_name(m_loop, "vuro.pulse");
  pa_threaded_mainloop_start(m_loop);
}

PulseLoop::~PulseLoop() {
  {
    Guard guard(*this);
    dropContext();
  }
  pa_threaded_mainloop_stop(m_loop);
  pa_threaded_mainloop_free(m_loop);
}

void PulseLoop::dropContext() {
  if (!m_context) return;
  pa_context_set_state_callback(m_context, nullptr, nullptr);
  pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
  pa_context_disconnect(m_context);
  pa_context_unref(m_context);
  m_context = nullptr;
  m_defaultKnown = false;
}

PulseLoop::Connection PulseLoop::connect() {
  if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
    return {m_context, AudioAccess::granted, {}};
  }
  dropContext();
  auto* proplist = pa_proplist_new();
  pa_proplist_sets(proplist, PA_PROP_APPLICATION_NAME, "Vuro");
  pa_proplist_sets(proplist, PA_PROP_APPLICATION_ID, "vuro");
  m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Vuro", proplist);
  pa_proplist_free(proplist);
  if (!m_context) return {nullptr, AudioAccess::noServer, "the sound server's client cannot be made"};
  pa_context_set_state_callback(m_context, &PulseLoop::contextState, this);
  // No autospawn: a missing server is reported, not started behind the user's back.
  int error = 0;
  if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    error = pa_context_errno(m_context);
  } else {
    for (;;) {
      auto state = pa_context_get_state(m_context);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) {
        error = pa_context_errno(m_context);
        break;
      }
      wait();
    }
  }
  if (error != 0 || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
    if (error == 0) error = PA_ERR_CONNECTIONREFUSED;
    dropContext();
    bool denied = error == PA_ERR_ACCESS || error == PA_ERR_AUTHKEY;
    return {nullptr, denied ? AudioAccess::notAllowed : AudioAccess::noServer, pa_strerror(error)};
  }
  pa_context_set_subscribe_callback(m_context, &PulseLoop::subscription, this);
  if (auto* op = pa_context_subscribe(m_context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                                      nullptr)) {
    pa_operation_unref(op);
  }
  if (auto* op = pa_context_get_server_info(m_context, &PulseLoop::serverInfo, this)) finish(op);
  return {m_context, AudioAccess::granted, {}};
}

void PulseLoop::finish(pa_operation* operation) {
  if (!operation) return;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) wait();
  pa_operation_unref(operation);
}

std::uint64_t PulseLoop::addListener(std::function<void()> onDefaultChange, Watch what) {
  auto id = m_nextListener++;
  m_listeners.emplace(id, Listener{what, std::move(onDefaultChange)});
  return id;
}

void PulseLoop::removeListener(std::uint64_t id) { m_listeners.erase(id); }

void PulseLoop::contextState(pa_context*, void* self) { static_cast<PulseLoop*>(self)->signal(); }

void PulseLoop::subscription(pa_context* context, pa_subscription_event_type_t event, uint32_t, void* self) {
  if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
  if (auto* op = pa_context_get_server_info(context, &PulseLoop::serverInfo, self)) pa_operation_unref(op);
}

void PulseLoop::serverInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* loop = static_cast<PulseLoop*>(self);
  std::string source = info && info->default_source_name ? info->default_source_name : "";
  std::string sink = info && info->default_sink_name ? info->default_sink_name : "";
  bool inputChanged = loop->m_defaultKnown && source != loop->m_defaultSource;
  bool outputChanged = loop->m_defaultKnown && sink != loop->m_defaultSink;
  loop->m_defaultSource = source;
  loop->m_defaultSink = sink;
  loop->m_defaultKnown = true;
  loop->signal();
  if (!inputChanged && !outputChanged) return;
  // A listener may remove itself (or another) while it runs.
  auto listeners = loop->m_listeners;
  for (auto& [id, listener] : listeners) {
    bool concerned = listener.what == Watch::defaultInput ? inputChanged : outputChanged;
    if (concerned && loop->m_listeners.count(id)) listener.changed();
  }
}

}  // namespace vuro
