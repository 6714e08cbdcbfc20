#pragma once
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/async/RunLoopExecutor.h"
#include "core/async/Task.h"
#include "core/async/TaskScope.h"
#include "tests/support/Async.h"

extern char** environ;

// Helpers for the tests that run against the private sound server of the suite's fixture.
namespace vuro::testing::pulse {

using testing::into;
using testing::runUntil;

// What the engine's audio thread hands over, read by the test's thread under one lock.
template <class T>
class FromAudio {
 public:
  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(m_lock);
    return f(m_value);
  }

 private:
  std::mutex m_lock;
  T m_value{};
};

inline const std::string kSpeech = "/usr/share/pocketsphinx/test/data/goforward.raw";
inline constexpr double kSpeechSeconds = 89160.0 / 2 / 16000;  // 16 kHz s16 mono

// The fixture's server must be there: without it every test here fails, none is skipped.
inline void requireServer() {
  const char* server = std::getenv("PULSE_SERVER");
  ASSERT_NE(server, nullptr) << "PULSE_SERVER is not set: run the suite through ctest, which starts the sound server";
}

// A child process: started at once, waited for by finished() or the destructor.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
  }
  ~Child() { wait(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return m_pid > 0; }
  // Without blocking: whether it has ended.
  bool finished() {
    if (m_status) return true;
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
    return m_status.has_value();
  }
  int wait() {
    if (!m_status && m_pid > 0) {
      int status = 0;
      waitpid(m_pid, &status, 0);
      m_status = status;
    }
    return m_status && WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
  }

 private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
};

// Runs a command of the sound server's tools to its end; true when it succeeded.
inline bool run(std::vector<std::string> args) {
  Child child(std::move(args));
  return child.started() && child.wait() == 0;
}

// Plays the speech recording into the null sink "feed", which both microphones hear.
inline std::unique_ptr<Child> playSpeech() {
  return std::make_unique<Child>(std::vector<std::string>{"pacat", "--playback", "--device=feed", "--raw",
                                                          "--format=s16le", "--rate=16000", "--channels=1", kSpeech});
}

// Awaits a task on the loop, within the time limit; none when it did not end in time.
template <class T>
std::optional<T> await(RunLoopExecutor& loop, Task<T> task,
                       std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  std::optional<T> out;
  TaskScope scope(loop);
  scope.spawn(into(std::move(task), &out));
  runUntil(loop, [&] { return out.has_value(); }, timeout);
  return out;
}

}  // namespace vuro::testing::pulse
