#include "core/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/Date.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/async/WorkerPool.h"

namespace vuro {
namespace {

// The serial log queue: one thread, lines in the order they were handed over.
class LogQueue {
 public:
  void push(std::filesystem::path file, std::string line) {
    {
      std::lock_guard lock(m_mutex);
      ++m_handed;
    }
    (void)m_thread.submit([this, file = std::move(file), line = std::move(line)] {
      append(file, line);
      std::lock_guard lock(m_mutex);
      ++m_written;
      m_done.notify_all();
    });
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

  std::mutex m_mutex;
  std::condition_variable m_done;
  std::uint64_t m_handed = 0, m_written = 0;
  WorkerPool m_thread{1, "vuro.log"};  // last: its jobs use the members above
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
