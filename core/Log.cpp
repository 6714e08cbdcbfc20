#include "core/Log.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/Date.h"
#include "core/Files.h"
#include "core/Paths.h"

namespace vuro {
namespace {

// The serial log queue: one thread, lines in the order they were handed over.
class LogQueue {
 public:
  LogQueue() : m_thread([this] { loop(); }) { m_thread.detach(); }

  void push(std::filesystem::path file, std::string line) {
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(std::move(file), std::move(line));
    ++m_handed;
    m_wake.notify_all();
  }

  void flush() {
    std::unique_lock lock(m_mutex);
    auto target = m_handed;
    m_done.wait(lock, [&] { return m_written >= target; });
  }

 private:
  static void append(const std::filesystem::path& file, const std::string& line) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;  // e.g. no log folder: the line is lost, silently
    (void)files::writeAll(fd, line);
    ::close(fd);
  }

  void loop() {
    pthread_setname_np(pthread_self(), "vuro.log");
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [&] { return !m_lines.empty(); });
      auto [file, line] = std::move(m_lines.front());
      m_lines.pop_front();
      lock.unlock();
      append(file, line);
      lock.lock();
      ++m_written;
      m_done.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake, m_done;
  std::deque<std::pair<std::filesystem::path, std::string>> m_lines;
  std::uint64_t m_handed = 0, m_written = 0;
  std::thread m_thread;
};

LogQueue& queue() {
  static LogQueue* q = new LogQueue;  // never released: lines may be written during exit
  return *q;
}

}  // namespace

std::filesystem::path Log::file() { return paths::logFolder() / "Vuro.log"; }

void Log::write(std::string message) {
  std::string line = Date::now().iso8601() + " " + message + "\n";
  queue().push(file(), std::move(line));
}

void Log::flush() { queue().flush(); }

}  // namespace vuro
