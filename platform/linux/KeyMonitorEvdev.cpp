#include "platform/linux/KeyMonitorEvdev.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "platform/linux/StoppableThread.h"

namespace vuro {

namespace {

constexpr std::size_t kCodes = 0x300;  // KEY_CNT rounded up; codes beyond are not keys
constexpr std::size_t kLongBits = sizeof(unsigned long) * CHAR_BIT;
using KernelBits = std::array<unsigned long, (kCodes + kLongBits - 1) / kLongBits>;

// The kernel's bit arrays are arrays of longs, bit n in long n / bits-per-long.
std::bitset<kCodes> toBits(const KernelBits& raw) {
  std::bitset<kCodes> bits;
  for (std::size_t n = 0; n < kCodes; ++n)
    if ((raw[n / kLongBits] >> (n % kLongBits)) & 1ul) bits.set(n);
  return bits;
}

bool isDeviceName(const std::string& name) { return name.rfind("event", 0) == 0; }

// The key bits of an open device that reports keys; none when it reports no keys at all.
std::optional<std::bitset<kCodes>> keyBits(int fd) {
  KernelBits types{};
  if (::ioctl(fd, EVIOCGBIT(0, sizeof types), types.data()) < 0) return std::nullopt;
  if (!toBits(types).test(EV_KEY)) return std::nullopt;
  KernelBits keys{};
  if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys.data()) < 0) return std::nullopt;
  return toBits(keys);
}

}  // namespace

bool KeyMonitorEvdev::isKeyboard(const std::bitset<0x300>& keys) {
  return (keys.test(KEY_A) && keys.test(KEY_Z)) || keys.test(KEY_RIGHTALT) || keys.test(KEY_RIGHTMETA) ||
         keys.test(KEY_FN);
}

bool KeyMonitorEvdev::isModifier(int evdevCode) {
  switch (evdevCode) {
    case KEY_LEFTSHIFT: case KEY_RIGHTSHIFT: case KEY_LEFTCTRL: case KEY_RIGHTCTRL:
    case KEY_LEFTALT: case KEY_RIGHTALT: case KEY_LEFTMETA: case KEY_RIGHTMETA:
    case KEY_CAPSLOCK: case KEY_NUMLOCK: case KEY_FN:
      return true;
    default:
      return false;
  }
}

bool KeyMonitorEvdev::canReadDevices(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!isDeviceName(entry.path().filename().string())) continue;
    int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

struct KeyMonitorEvdev::Watch {
  struct Device {
    int fd = -1;
    bool fn = false;
    bool dropped = false;  // events were lost: skip to the next report, then resynchronise
    std::bitset<kCodes> down;
  };

  std::string folder;
  std::function<void(KeyEvent)> deliver;
  int notify = -1;
  std::map<std::string, Device> devices;  // by file name
  std::set<std::string> refused;          // logged once each
  std::array<int, kCodes> holders{};      // how many devices hold each key down
  std::atomic<int> fnKeyboards{0};
  StoppableThread thread;

  ~Watch() {
    thread.stop();  // before the descriptors it reads go
    for (auto& [name, device] : devices) ::close(device.fd);
    if (notify >= 0) ::close(notify);
  }

  void report(int code, bool down) { deliver(KeyEvent{code + 8, down, isModifier(code)}); }

  void press(Device& device, int code, int value) {
    if (code < 0 || static_cast<std::size_t>(code) >= kCodes) return;
    auto c = static_cast<std::size_t>(code);
    if (value == 0) {
      if (!device.down.test(c)) return;
      device.down.reset(c);
      if (--holders[c] == 0) report(code, false);
    } else if (!device.down.test(c)) {
      device.down.set(c);
      if (holders[c]++ == 0) report(code, true);
    } else if (value == 2) {
      report(code, true);  // the keyboard's own repeat of a held key
    }
  }

  void open(const std::string& name) {
    if (!isDeviceName(name) || devices.count(name)) return;
    std::string path = folder + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if ((errno == EACCES || errno == EPERM) && refused.insert(name).second)
        Log::write("keys device=" + name + " unreadable reason=permission");
      return;
    }
    auto keys = keyBits(fd);
    if (!keys || !isKeyboard(*keys)) {
      ::close(fd);
      return;
    }
    refused.erase(name);
    Device device;
    device.fd = fd;
    device.fn = keys->test(KEY_FN);
    if (device.fn) ++fnKeyboards;
    devices.emplace(name, std::move(device));
  }

  // Gone (unplugged, or its node removed): the keys it held come up.
  void close(const std::string& name) {
    auto it = devices.find(name);
    if (it == devices.end()) return;
    Device& device = it->second;
    for (std::size_t c = 0; c < kCodes; ++c)
      if (device.down.test(c)) press(device, static_cast<int>(c), 0);
    if (device.fn) --fnKeyboards;
    ::close(device.fd);
    devices.erase(it);
  }

  void resync(Device& device) {
    KernelBits raw{};
    if (::ioctl(device.fd, EVIOCGKEY(sizeof raw), raw.data()) < 0) return;
    std::bitset<kCodes> now = toBits(raw);
    for (std::size_t c = 0; c < kCodes; ++c)
      if (now.test(c) != device.down.test(c)) press(device, static_cast<int>(c), now.test(c) ? 1 : 0);
  }

  // False when the device is gone.
  bool readFrom(Device& device) {
    std::array<input_event, 64> events;
    for (;;) {
      ssize_t n = ::read(device.fd, events.data(), sizeof events);
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      if (n == 0) return false;
      for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof(input_event); ++i) {
        const input_event& e = events[i];
        if (e.type == EV_SYN && e.code == SYN_DROPPED) {
          device.dropped = true;
        } else if (device.dropped) {
          if (e.type == EV_SYN && e.code == SYN_REPORT) {
            device.dropped = false;
            resync(device);
          }
        } else if (e.type == EV_KEY) {
          press(device, e.code, e.value);
        }
      }
      if (static_cast<std::size_t>(n) < sizeof events) return true;
    }
  }

  void changes() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = ::read(notify, buffer, sizeof buffer);
      if (n <= 0) return;
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        std::string name = e->len ? e->name : "";
        if (e->mask & (IN_DELETE | IN_MOVED_FROM)) close(name);
        if (e->mask & (IN_CREATE | IN_ATTRIB | IN_MOVED_TO)) open(name);
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

  void run() {
    for (;;) {
      std::vector<pollfd> fds{{thread.wakeFd(), POLLIN, 0}, {notify, POLLIN, 0}};
      std::vector<std::string> names;
      for (auto& [name, device] : devices) {
        fds.push_back({device.fd, POLLIN, 0});
        names.push_back(name);
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      for (std::size_t i = 0; i < names.size(); ++i) {
        short revents = fds[i + 2].revents;
        if (!revents) continue;
        Device& device = devices.at(names[i]);
        if (!readFrom(device) || (revents & (POLLERR | POLLHUP | POLLNVAL))) close(names[i]);
      }
      if (fds[1].revents) changes();
    }
  }
};

KeyMonitorEvdev::KeyMonitorEvdev(Executor& executor, std::string folder)
    : m_executor(executor), m_folder(std::move(folder)) {}

KeyMonitorEvdev::~KeyMonitorEvdev() { stop(); }

Result<void> KeyMonitorEvdev::start(std::function<void(KeyEvent)> onEvent) {
  stop();
  auto watch = std::make_unique<Watch>();
  watch->folder = m_folder;
  watch->notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->notify < 0 ||
      ::inotify_add_watch(watch->notify, m_folder.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) < 0)
    return Failure::system("keys cannot be watched: the input device folder " + m_folder + " cannot be followed");
  if (!watch->thread.open()) return Failure::system("keys cannot be watched: no event descriptor");
  // Events travel to the executor with the generation they were seen in; a stop raises it,
  // so whatever is still on its way is dropped there.
  watch->deliver = [&executor = m_executor, generation = m_generation, sent = *m_generation,
                    handler = std::make_shared<std::function<void(KeyEvent)>>(std::move(onEvent))](KeyEvent event) {
    executor.post([generation, sent, handler, event] {
      if (*generation == sent) (*handler)(event);
    });
  };
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder, error))
    watch->open(entry.path().filename().string());
  Watch* w = watch.get();
  w->thread.start([w] { w->run(); });
  m_watch = std::move(watch);
  return {};
}

void KeyMonitorEvdev::stop() {
  ++*m_generation;
  m_watch.reset();
}

bool KeyMonitorEvdev::canSee(HotkeyKey key) const {
  if (key != HotkeyKey::fn) return true;
  if (m_watch) return m_watch->fnKeyboards.load() > 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
    if (!isDeviceName(entry.path().filename().string())) continue;
    int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    auto keys = keyBits(fd);
    ::close(fd);
    if (keys && isKeyboard(*keys) && keys->test(KEY_FN)) return true;
  }
  return false;
}

}  // namespace vuro
