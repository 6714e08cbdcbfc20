#pragma once
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/AudioEngine.h"

namespace vuro {

// The process's one PulseAudio threaded main loop and connection, shared by every user (the
// microphone capture, the system-audio tap) and kept while any of them holds it. A broken
// connection is made again by the next user. Everything but shared() needs the lock.
class PulseLoop {
 public:
  static std::shared_ptr<PulseLoop> shared();
  ~PulseLoop();
  PulseLoop(const PulseLoop&) = delete;
  PulseLoop& operator=(const PulseLoop&) = delete;

  // Holds the loop's lock for a scope; callbacks of the loop run with it held.
  class Guard {
   public:
    explicit Guard(PulseLoop& loop) : m_loop(loop.m_loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Guard() { pa_threaded_mainloop_unlock(m_loop); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    pa_threaded_mainloop* m_loop;
  };

  struct Connection {
    pa_context* context = nullptr;  // ready, or null with the reason
    AudioAccess access = AudioAccess::noServer;
    std::string problem;
  };
  // A ready connection, connecting first when there is none or it broke. Blocks the calling
  // thread (never the loop's) until the server answers or refuses.
  Connection connect();

  // Waits for a signal of the loop; only outside the loop's thread.
  void wait() { pa_threaded_mainloop_wait(m_loop); }
  void signal() { pa_threaded_mainloop_signal(m_loop, 0); }
  // Waits until the operation is done (or cancelled because the connection broke).
  void finish(pa_operation* operation);

  // Which default a listener follows: the input (a microphone) or the output (its monitor).
  enum class Watch { defaultInput, defaultOutput };
  // Called on the loop's thread when the server's default input (or output) changes.
  std::uint64_t addListener(std::function<void()> onDefaultChange, Watch what = Watch::defaultInput);
  void removeListener(std::uint64_t id);

 private:
  PulseLoop();
  static void contextState(pa_context* context, void* self);
  static void subscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* self);
  static void serverInfo(pa_context* context, const pa_server_info* info, void* self);
  void dropContext();

  pa_threaded_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  std::string m_defaultSource;
  std::string m_defaultSink;
  bool m_defaultKnown = false;
  struct Listener {
    Watch what;
    std::function<void()> changed;
  };
  std::map<std::uint64_t, Listener> m_listeners;
  std::uint64_t m_nextListener = 1;
};

}  // namespace vuro
