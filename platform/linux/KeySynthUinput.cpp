#include "platform/linux/KeySynthUinput.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/Files.h"

namespace vuro {

namespace {

class SystemPort final : public KeySynthUinput::Port {
 public:
  int open(const std::string& path) override { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }
  int ioctl(int fd, unsigned long request, unsigned long argument) override { return ::ioctl(fd, request, argument); }
  int setup(int fd, const void* setup) override { return ::ioctl(fd, UI_DEV_SETUP, setup); }
  long write(int fd, const void* data, unsigned long size) override { return ::write(fd, data, size); }
  void close(int fd) override { ::close(fd); }
  void settle(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }
};

}  // namespace

KeySynthUinput::KeySynthUinput(std::string path, std::unique_ptr<Port> port)
    : m_path(std::move(path)), m_port(port ? std::move(port) : std::make_unique<SystemPort>()) {}

KeySynthUinput::~KeySynthUinput() { destroy(); }

std::vector<input_event> KeySynthUinput::pasteRecords() {
  std::vector<input_event> records;
  auto add = [&records](int type, int code, int value) {
    input_event e{};
    e.type = static_cast<unsigned short>(type);
    e.code = static_cast<unsigned short>(code);
    e.value = value;
    records.push_back(e);
  };
  for (auto [code, value] : {std::pair{KEY_LEFTCTRL, 1}, {KEY_V, 1}, {KEY_V, 0}, {KEY_LEFTCTRL, 0}}) {
    add(EV_KEY, code, value);
    add(EV_SYN, SYN_REPORT, 0);
  }
  return records;
}

Result<void> KeySynthUinput::create() {
  int fd = m_port->open(m_path);
  if (fd < 0) return Failure::system("no virtual keyboard: " + m_path + " " + files::errnoText(errno));
  bool ok = m_port->ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && m_port->ioctl(fd, UI_SET_KEYBIT, KEY_LEFTCTRL) == 0 &&
            m_port->ioctl(fd, UI_SET_KEYBIT, KEY_V) == 0;
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  std::strncpy(setup.name, kName, UINPUT_MAX_NAME_SIZE - 1);
  ok = ok && m_port->setup(fd, &setup) == 0 && m_port->ioctl(fd, UI_DEV_CREATE, 0) == 0;
  if (!ok) {
    int error = errno;
    m_port->close(fd);
    return Failure::system("no virtual keyboard: " + m_path + " refused it: " + files::errnoText(error));
  }
  m_fd = fd;
  m_port->settle(kSettle);
  return {};
}

void KeySynthUinput::destroy() {
  if (m_fd < 0) return;
  (void)m_port->ioctl(m_fd, UI_DEV_DESTROY, 0);
  m_port->close(m_fd);
  m_fd = -1;
}

Result<void> KeySynthUinput::pressPaste() {
  if (m_fd < 0) {
    if (auto created = create(); !created) return created;
  }
  auto records = pasteRecords();
  const unsigned long size = records.size() * sizeof(input_event);
  if (m_port->write(m_fd, records.data(), size) != static_cast<long>(size)) {
    // Whatever went wrong, the device is made afresh at the next paste.
    int error = errno;
    destroy();
    return Failure::system("the virtual keyboard failed: " + files::errnoText(error));
  }
  return {};
}

}  // namespace vuro
