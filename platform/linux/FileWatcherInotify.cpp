#include "platform/linux/FileWatcherInotify.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/linux/StoppableThread.h"

namespace vuro {

struct FileWatcherInotify::Watch {
  std::string name;  // the file's name in the watched folder
  std::function<void()> deliver;
  int notify = -1;
  StoppableThread thread;

  ~Watch() {
    thread.stop();  // before the descriptor it reads goes
    if (notify >= 0) ::close(notify);
  }

  // Whether the events read now touch the file; drains what is there.
  bool changes() {
    bool touched = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = ::read(notify, buffer, sizeof buffer);
      if (n <= 0) return touched;
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len && name == e->name) touched = true;
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

  void run() {
    for (;;) {
      pollfd fds[] = {{thread.wakeFd(), POLLIN, 0}, {notify, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      if (changes()) deliver();
    }
  }
};

FileWatcherInotify::FileWatcherInotify(Executor& executor) : m_executor(executor) {}

FileWatcherInotify::~FileWatcherInotify() { stop(); }

Result<void> FileWatcherInotify::watch(std::filesystem::path file, std::function<void()> onChange) {
  stop();
  auto watch = std::make_unique<Watch>();
  watch->name = file.filename().string();
  const std::string folder = file.parent_path().string();
  watch->notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->notify < 0) return Failure::system(std::string("no file watch: ") + std::strerror(errno));
  // Moved away counts as removed, as the others' replacements by rename count as writes.
  constexpr std::uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
  if (::inotify_add_watch(watch->notify, folder.empty() ? "." : folder.c_str(), kMask) < 0)
    return Failure::system("the folder " + folder + " cannot be followed: " + std::strerror(errno));
  if (!watch->thread.open()) return Failure::system("no file watch: no event descriptor");
  // Changes travel with the generation they were seen in; a stop raises it, so whatever is
  // still on its way is dropped there.
  watch->deliver = [&executor = m_executor, generation = m_generation, sent = *m_generation,
                    handler = std::make_shared<std::function<void()>>(std::move(onChange))] {
    executor.post([generation, sent, handler] {
      if (*generation == sent) (*handler)();
    });
  };
  Watch* w = watch.get();
  w->thread.start([w] { w->run(); });
  m_watch = std::move(watch);
  return {};
}

void FileWatcherInotify::stop() {
  ++*m_generation;
  m_watch.reset();
}

}  // namespace vuro
