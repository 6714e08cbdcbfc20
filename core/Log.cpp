#include "core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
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
    if (fd >= 0) {
      // The log holds program ids and the service's texts: a log made readable to others
      // before is made the owner's alone.
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        (void)::fchmod(fd, st.st_mode & 0700);
    } else {
      fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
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

std::string Log::escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      out += "\\u0085";  // NEL, LS and PS: line breaks to some readers
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void Log::write(std::string message) {
  // Messages carry texts from outside (the service's errors, program names): escaped, none can
  // end its line early and forge the next one.
  std::string line = Date::now().iso8601() + " " + escaped(message) + "\n";
  queue().push(file(), std::move(line));
}

void Log::flush() { queue().flush(); }

}  // namespace vuro
