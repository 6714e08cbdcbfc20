#include "platform/linux/ClipboardDataControl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/linux/WaylandProtocols.h"

namespace vuro {

namespace {

using Steady = std::chrono::steady_clock;

// Names the text goes by besides text/plain; derived again from it when it is written back.
const std::set<std::string> kTextAliases{"text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING", "COMPOUND_TEXT"};

// Writes all of `bytes` to a pipe whose reader may be slow; gives up at the deadline.
void serve(int fd, const std::string& bytes) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto deadline = Steady::now() + std::chrono::milliseconds(ClipboardDataControl::kTimeoutMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    pollfd p{fd, POLLOUT, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
  }
  ::close(fd);
}

// Everything the owner writes into `fd` until it closes it, or nothing when it is late.
std::optional<std::string> drain(int fd) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(ClipboardDataControl::kTimeoutMs);
  std::string out;
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      ::close(fd);
      return std::nullopt;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

struct ClipboardDataControl::Session {
  ClipboardDataControl* owner = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_proxy* device = nullptr;
  int wake = -1;
  bool running = true;
  bool broken = false;
  std::map<wl_proxy*, std::vector<std::string>> offers;  // announced, with their formats
  wl_proxy* selection = nullptr;                        // the clipboard's current offer
  wl_proxy* source = nullptr;                           // ours, while we own the clipboard
  bool ours = false;                                    // the current selection is our source
  ClipboardContent content;                             // what our source serves

  ~Session() {
    for (auto& [offer, formats] : offers) wl_proxy_marshal_flags(offer, wl::kOfferDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (source) wl_proxy_marshal_flags(source, wl::kSourceDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (device) wl_proxy_marshal_flags(device, wl::kDeviceDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (manager) wl_proxy_marshal_flags(manager, wl::kManagerDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) {
      wl_display_flush(display);
      wl_display_disconnect(display);
    }
    if (wake >= 0) ::close(wake);
  }

  // The data our source serves for `mime`.
  const std::string* served(const std::string& mime) const {
    if (const std::string* data = content.find(mime)) return data;
    if (kTextAliases.count(mime)) return content.find("text/plain");
    return nullptr;
  }

  void changed() { ++owner->m_count; }

  void dropOffer(wl_proxy* offer) {
    if (!offer) return;
    offers.erase(offer);
    wl_proxy_marshal_flags(offer, wl::kOfferDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
  }
};

namespace {

using Session = ClipboardDataControl::Session;

void offerFormat(void* data, wl_proxy* offer, const char* mime) {
  auto* s = static_cast<Session*>(data);
  s->offers[offer].emplace_back(mime);
}
const wl::OfferListener kOfferListener = {offerFormat};

void dataOffer(void* data, wl_proxy*, wl_proxy* offer) {
  auto* s = static_cast<Session*>(data);
  s->offers[offer];
  wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<wl::OfferListener*>(&kOfferListener)), s);
}
void selection(void* data, wl_proxy*, wl_proxy* offer) {
  auto* s = static_cast<Session*>(data);
  if (s->selection != offer) s->dropOffer(s->selection);
  s->selection = offer;
  s->ours = false;  // the writer sets it again when the change was its own
  s->changed();
}
void finished(void* data, wl_proxy*) { static_cast<Session*>(data)->broken = true; }
void primarySelection(void* data, wl_proxy*, wl_proxy* offer) {
  auto* s = static_cast<Session*>(data);
  if (offer && offer != s->selection) s->dropOffer(offer);
}
const wl::DeviceListener kDeviceListener = {dataOffer, selection, finished, primarySelection};

void send(void* data, wl_proxy* source, const char* mime, int fd) {
  auto* s = static_cast<Session*>(data);
  const std::string* bytes = source == s->source ? s->served(mime) : nullptr;
  if (!bytes) {
    ::close(fd);
    return;
  }
  serve(fd, *bytes);
}
void cancelled(void* data, wl_proxy* source) {
  auto* s = static_cast<Session*>(data);
  if (source == s->source) {
    s->source = nullptr;
    s->ours = false;
  }
  wl_proxy_marshal_flags(source, wl::kSourceDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
}
const wl::SourceListener kSourceListener = {send, cancelled};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* s = static_cast<Session*>(data);
  if (!s->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
    s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (!s->manager && std::strcmp(interface, wl::dataControlManager.name) == 0 && version >= 1) {
    s->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl::dataControlManager, 1));
  }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};

template <class Listener>
void listen(wl_proxy* proxy, const Listener& listener, void* data) {
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

}  // namespace

ClipboardDataControl::ClipboardDataControl(std::string display) : m_display(std::move(display)) {}

ClipboardDataControl::~ClipboardDataControl() {
  if (m_thread.joinable()) {
    onThread([](Session& s) { s.running = false; });
    m_thread.join();
  }
}

bool ClipboardDataControl::offered() { return connect(); }

bool ClipboardDataControl::connect() {
  if (m_tried) return m_session != nullptr;
  m_tried = true;
  auto session = std::make_unique<Session>();
  session->owner = this;
  session->display = wl_display_connect(m_display.empty() ? nullptr : m_display.c_str());
  if (!session->display) return false;
  session->registry = wl_display_get_registry(session->display);
  wl_registry_add_listener(session->registry, &kRegistry, session.get());
  if (!wl::roundtrip(session->display, kTimeoutMs) || !session->seat || !session->manager) return false;
  session->device = wl_proxy_marshal_flags(session->manager, wl::kManagerGetDevice, &wl::dataControlDevice, 1, 0,
                                           nullptr, session->seat);
  listen(session->device, kDeviceListener, session.get());
  // The current selection comes with the device.
  if (!wl::roundtrip(session->display, kTimeoutMs)) return false;
  session->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (session->wake < 0) return false;
  m_session = std::move(session);
  Session* s = m_session.get();
  m_thread = std::thread([this, s] {
    while (s->running) {
      while (wl_display_prepare_read(s->display) != 0) wl_display_dispatch_pending(s->display);
      wl_display_flush(s->display);
      pollfd fds[2] = {{wl_display_get_fd(s->display), POLLIN, 0}, {s->wake, POLLIN, 0}};
      int ready = ::poll(fds, 2, -1);
      if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(s->display) < 0) s->broken = true;
      } else {
        wl_display_cancel_read(s->display);
      }
      if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP))) s->broken = true;
      wl_display_dispatch_pending(s->display);
      if (fds[1].revents & POLLIN) {
        std::uint64_t n;
        (void)::read(s->wake, &n, sizeof n);
        std::deque<std::function<void(Session&)>> jobs;
        {
          std::lock_guard lock(m_mutex);
          jobs.swap(m_jobs);
        }
        for (auto& job : jobs) job(*s);
      }
      if (s->broken) {
        // The compositor is gone: answer what is left and park until stopped.
        std::unique_lock lock(m_mutex);
        for (auto& job : m_jobs) job(*s);
        m_jobs.clear();
        lock.unlock();
        pollfd wake{s->wake, POLLIN, 0};
        if (::poll(&wake, 1, -1) > 0) {
          std::uint64_t n;
          (void)::read(s->wake, &n, sizeof n);
          std::lock_guard again(m_mutex);
          for (auto& job : m_jobs) job(*s);
          m_jobs.clear();
        }
      }
    }
  });
  return true;
}

bool ClipboardDataControl::onThread(std::function<void(Session&)> job) {
  if (!m_session) return false;
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back([job = std::move(job), done](Session& s) {
      job(s);
      std::lock_guard l(done->mutex);
      done->done = true;
      done->cv.notify_all();
    });
  }
  std::uint64_t one = 1;
  (void)::write(m_session->wake, &one, sizeof one);
  std::unique_lock lock(done->mutex);
  return done->cv.wait_for(lock, std::chrono::milliseconds(2 * kTimeoutMs), [&] { return done->done; });
}

ClipboardContent ClipboardDataControl::read() {
  ClipboardContent content;
  if (!connect()) return content;
  // The formats of the current offer, and a pipe per format the owner is asked to fill.
  auto pipes = std::make_shared<std::vector<std::pair<std::string, int>>>();
  auto ownContent = std::make_shared<std::optional<ClipboardContent>>();
  bool answered = onThread([pipes, ownContent](Session& s) {
    if (s.broken) return;
    if (s.ours) {
      *ownContent = s.content;  // asking ourselves through the compositor would wait on this thread
      return;
    }
    if (!s.selection) return;
    const auto& formats = s.offers[s.selection];
    bool hasText = std::any_of(formats.begin(), formats.end(),
                               [](const std::string& f) { return f == "text/plain" || kTextAliases.count(f); });
    bool plain = std::find(formats.begin(), formats.end(), "text/plain") != formats.end();
    bool wroteText = false;
    for (const std::string& format : formats) {
      std::string as = format;
      if (hasText && (format == "text/plain" || kTextAliases.count(format))) {
        // One text, under its plain name: from text/plain, else its UTF-8 name.
        if (wroteText || (plain ? format != "text/plain" : format != "text/plain;charset=utf-8")) continue;
        wroteText = true;
        as = "text/plain";
      }
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) continue;
      wl_proxy_marshal_flags(s.selection, wl::kOfferReceive, nullptr, 1, 0, format.c_str(), fds[1]);
      ::close(fds[1]);
      pipes->emplace_back(as, fds[0]);
    }
    wl_display_flush(s.display);
  });
  if (!answered) return content;
  if (*ownContent) return **ownContent;
  for (auto& [format, fd] : *pipes) {
    auto data = drain(fd);
    // Data that could not be read, or none: the format is left out.
    if (data && !data->empty()) content.formats.emplace_back(format, std::move(*data));
  }
  return content;
}

Result<void> ClipboardDataControl::write(ClipboardContent content) {
  if (!connect()) return Failure::system("the Wayland compositor offers no clipboard without focus");
  auto taken = std::make_shared<bool>(false);
  bool answered = onThread([taken, content = std::move(content)](Session& s) mutable {
    if (s.broken) return;
    wl_proxy* source = wl_proxy_marshal_flags(s.manager, wl::kManagerCreateSource, &wl::dataControlSource, 1, 0, nullptr);
    listen(source, kSourceListener, &s);
    std::set<std::string> offered;
    auto offer = [&](const std::string& mime) {
      if (offered.insert(mime).second) wl_proxy_marshal_flags(source, wl::kSourceOffer, nullptr, 1, 0, mime.c_str());
    };
    for (const auto& [mime, bytes] : content.formats) {
      offer(mime);
      if (mime == "text/plain")
        for (const std::string& alias : kTextAliases)
          if (alias != "COMPOUND_TEXT") offer(alias);
    }
    if (s.source) wl_proxy_marshal_flags(s.source, wl::kSourceDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    s.source = source;
    s.content = std::move(content);
    wl_proxy_marshal_flags(s.device, wl::kDeviceSetSelection, nullptr, 1, 0, source);
    // The compositor answers with the selection event of our own source before the round
    // trip ends, so the change count is raised before write returns.
    if (!wl::roundtrip(s.display, kTimeoutMs)) {
      s.broken = true;
      return;
    }
    s.ours = s.source == source;
    *taken = s.ours;
  });
  if (!answered || !*taken) return Failure::system("the desktop did not hand the clipboard over");
  return {};
}

void ClipboardDataControl::clear() {
  if (!connect()) return;
  onThread([](Session& s) {
    if (s.broken) return;
    wl_proxy_marshal_flags(s.device, wl::kDeviceSetSelection, nullptr, 1, 0, nullptr);
    if (s.source) wl_proxy_marshal_flags(s.source, wl::kSourceDestroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    s.source = nullptr;
    s.content = {};
    wl::roundtrip(s.display, kTimeoutMs);
  });
}

}  // namespace vuro
