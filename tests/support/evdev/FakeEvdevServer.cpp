// Serves emulated input devices through FUSE, for tests of the key monitor where there are no
// real ones. Run as `vuro_fake_evdev -f MOUNT`; files in MOUNT:
//   control   write "add NAME KIND" (KIND: keyboard, fn-keyboard, mouse), "unplug NAME" or
//             "set NAME CODE VALUE" (a key's state changes without a record: a loss) or
//             "lock NAME" (opening it is refused, as for a user outside the device's group)
//   NAME      a device: reads give the input_event records written to it (to every open reader),
//             the capability ioctls answer for its kind; after unplug reads fail with ENODEV;
//             its size is the number of readers that have it open
// EVIOCGRAB cannot reach a FUSE server (its argument is a value, not a pointer): the caller
// gets EFAULT, as a real device that is grabbed elsewhere would refuse it with EBUSY.
#define FUSE_USE_VERSION 35
#include <fuse.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/stat.h>

#include <array>
#include <bitset>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kCodes = 0x300;
constexpr std::size_t kLongBits = sizeof(unsigned long) * CHAR_BIT;

struct Handle;

struct Device {
  std::string kind;
  bool gone = false;
  bool locked = false;
  std::bitset<kCodes> down;
  std::set<Handle*> handles;
};

struct Handle {
  std::shared_ptr<Device> device;
  bool nonblocking = false;
  bool reader = false;
  std::deque<input_event> queue;
  fuse_pollhandle* poll = nullptr;
};

std::mutex mutex;
std::condition_variable arrived;
std::map<std::string, std::shared_ptr<Device>> devices;
std::set<Handle*> handles;  // every open one, freed at the end even if never released

std::string nameOf(const char* path) { return path[0] == '/' ? path + 1 : path; }

std::bitset<kCodes> bitsFor(const std::string& kind, unsigned type) {
  std::bitset<kCodes> bits;
  bool keyboard = kind == "keyboard" || kind == "fn-keyboard";
  if (type == 0) {
    bits.set(EV_SYN).set(EV_KEY);
    if (keyboard) bits.set(EV_MSC).set(EV_REP);
    if (kind == "mouse") bits.set(EV_REL);
  } else if (type == EV_KEY) {
    if (keyboard) {
      for (int c = KEY_ESC; c <= KEY_KPDOT; ++c) bits.set(static_cast<std::size_t>(c));
      for (int c : {KEY_RIGHTCTRL, KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_COMPOSE}) bits.set(static_cast<std::size_t>(c));
      if (kind == "fn-keyboard") bits.set(KEY_FN);
    } else if (kind == "mouse") {
      bits.set(BTN_LEFT).set(BTN_RIGHT).set(BTN_MIDDLE);
    }
  } else if (type == EV_REL && kind == "mouse") {
    bits.set(REL_X).set(REL_Y);
  }
  return bits;
}

// Copies `bits` in the kernel's layout (longs) into `data`; the number of bytes copied.
int copyBits(const std::bitset<kCodes>& bits, void* data, unsigned size) {
  std::array<unsigned long, kCodes / kLongBits> raw{};
  for (std::size_t n = 0; n < kCodes; ++n)
    if (bits.test(n)) raw[n / kLongBits] |= 1ul << (n % kLongBits);
  unsigned n = std::min<unsigned>(size, sizeof raw);
  std::memcpy(data, raw.data(), n);
  return static_cast<int>(n);
}

void wakeReaders(Device& device) {
  for (Handle* h : device.handles)
    if (h->poll) fuse_notify_poll(h->poll);
  arrived.notify_all();
}

int control(const std::string& text) {
  std::istringstream lines(text);
  std::string verb, name, kind;
  while (lines >> verb >> name) {
    if (verb == "add") {
      lines >> kind;
      if (kind != "keyboard" && kind != "fn-keyboard" && kind != "mouse") return -EINVAL;
      auto device = std::make_shared<Device>();
      device->kind = kind;
      devices[name] = device;
    } else if (verb == "set") {
      int code = -1, value = 0;
      lines >> code >> value;
      auto it = devices.find(name);
      if (it == devices.end()) return -ENOENT;
      if (code < 0 || static_cast<std::size_t>(code) >= kCodes) return -EINVAL;
      it->second->down.set(static_cast<std::size_t>(code), value != 0);
    } else if (verb == "lock") {
      auto it = devices.find(name);
      if (it == devices.end()) return -ENOENT;
      it->second->locked = true;
    } else if (verb == "unplug") {
      auto it = devices.find(name);
      if (it == devices.end()) return -ENOENT;
      it->second->gone = true;
      wakeReaders(*it->second);
      devices.erase(it);
    } else {
      return -EINVAL;
    }
  }
  return 0;
}

int fsGetattr(const char* path, struct stat* st, fuse_file_info*) {
  std::lock_guard lock(mutex);
  std::memset(st, 0, sizeof *st);
  std::string name = nameOf(path);
  if (name.empty()) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
  } else if (name == "control") {
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
  } else if (auto it = devices.find(name); it != devices.end()) {
    st->st_mode = S_IFREG | 0660;
    st->st_nlink = 1;
    for (Handle* h : it->second->handles) st->st_size += h->reader ? 1 : 0;
  } else {
    return -ENOENT;
  }
  return 0;
}

int fsReaddir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  std::lock_guard lock(mutex);
  fill(buf, ".", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buf, "..", nullptr, 0, FUSE_FILL_DIR_PLUS);
  fill(buf, "control", nullptr, 0, FUSE_FILL_DIR_PLUS);
  for (const auto& [name, device] : devices) fill(buf, name.c_str(), nullptr, 0, FUSE_FILL_DIR_PLUS);
  return 0;
}

int fsOpen(const char* path, fuse_file_info* fi) {
  std::lock_guard lock(mutex);
  fi->direct_io = 1;  // the size is 0: without it the kernel reads nothing
  fi->nonseekable = 1;
  std::string name = nameOf(path);
  if (name == "control") return 0;
  auto it = devices.find(name);
  if (it == devices.end()) return -ENOENT;
  if (it->second->locked) return -EACCES;
  auto* handle = new Handle{it->second, (fi->flags & O_NONBLOCK) != 0, (fi->flags & O_ACCMODE) != O_WRONLY, {}, nullptr};
  it->second->handles.insert(handle);
  handles.insert(handle);
  fi->fh = reinterpret_cast<std::uint64_t>(handle);
  return 0;
}

int fsRelease(const char*, fuse_file_info* fi) {
  std::lock_guard lock(mutex);
  if (auto* handle = reinterpret_cast<Handle*>(fi->fh)) {
    handle->device->handles.erase(handle);
    handles.erase(handle);
    if (handle->poll) fuse_pollhandle_destroy(handle->poll);
    delete handle;
  }
  return 0;
}

int fsRead(const char*, char* buf, size_t size, off_t, fuse_file_info* fi) {
  auto* handle = reinterpret_cast<Handle*>(fi->fh);
  if (!handle) return -EINVAL;
  std::unique_lock lock(mutex);
  if (!handle->nonblocking)
    arrived.wait(lock, [handle] { return !handle->queue.empty() || handle->device->gone; });
  if (handle->device->gone) return -ENODEV;
  if (handle->queue.empty()) return -EAGAIN;
  std::size_t n = 0;
  while (!handle->queue.empty() && n + sizeof(input_event) <= size) {
    std::memcpy(buf + n, &handle->queue.front(), sizeof(input_event));
    handle->queue.pop_front();
    n += sizeof(input_event);
  }
  return static_cast<int>(n);
}

int fsWrite(const char* path, const char* buf, size_t size, off_t, fuse_file_info* fi) {
  std::lock_guard lock(mutex);
  if (nameOf(path) == "control") {
    int done = control(std::string(buf, size));
    return done < 0 ? done : static_cast<int>(size);
  }
  auto* handle = reinterpret_cast<Handle*>(fi->fh);
  if (!handle || handle->device->gone) return -ENODEV;
  if (size % sizeof(input_event)) return -EINVAL;
  Device& device = *handle->device;
  for (std::size_t at = 0; at < size; at += sizeof(input_event)) {
    input_event e;
    std::memcpy(&e, buf + at, sizeof e);
    if (e.type == EV_KEY && e.code < kCodes) device.down.set(e.code, e.value != 0);
    for (Handle* reader : device.handles)
      if (reader->reader) reader->queue.push_back(e);
  }
  wakeReaders(device);
  return static_cast<int>(size);
}

int fsPoll(const char*, fuse_file_info* fi, fuse_pollhandle* ph, unsigned* reventsp) {
  std::lock_guard lock(mutex);
  auto* handle = reinterpret_cast<Handle*>(fi->fh);
  if (!handle) {
    if (ph) fuse_pollhandle_destroy(ph);
    *reventsp = POLLOUT;
    return 0;
  }
  if (ph) {
    if (handle->poll) fuse_pollhandle_destroy(handle->poll);
    handle->poll = ph;
  }
  *reventsp = 0;
  if (!handle->queue.empty()) *reventsp |= POLLIN;
  if (handle->device->gone) *reventsp |= POLLERR | POLLHUP;
  return 0;
}

int fsIoctl(const char*, unsigned int cmd, void*, fuse_file_info* fi, unsigned int, void* data) {
  std::lock_guard lock(mutex);
  auto* handle = reinterpret_cast<Handle*>(fi->fh);
  if (!handle) return -ENOTTY;
  if (handle->device->gone) return -ENODEV;
  if (_IOC_TYPE(cmd) != 'E') return -ENOTTY;
  const Device& device = *handle->device;
  unsigned nr = _IOC_NR(cmd), size = _IOC_SIZE(cmd);
  if (nr == _IOC_NR(EVIOCGVERSION) && size >= sizeof(int)) {
    int version = EV_VERSION;
    std::memcpy(data, &version, sizeof version);
    return 0;
  }
  if (nr == _IOC_NR(EVIOCGID) && size >= sizeof(input_id)) {
    input_id id{BUS_VIRTUAL, 0x1234, 0x5678, 1};
    std::memcpy(data, &id, sizeof id);
    return 0;
  }
  if (nr == 0x06) {  // EVIOCGNAME
    std::string name = "Test " + device.kind;
    unsigned n = std::min<unsigned>(size, static_cast<unsigned>(name.size() + 1));
    std::memcpy(data, name.c_str(), n);
    return static_cast<int>(n);
  }
  if (nr == 0x07 || nr == 0x08) return -ENOENT;  // EVIOCGPHYS, EVIOCGUNIQ
  if (nr == 0x18) return copyBits(device.down, data, size);  // EVIOCGKEY
  if (nr >= 0x20 && nr < 0x20 + EV_CNT) return copyBits(bitsFor(device.kind, nr - 0x20), data, size);
  if (_IOC_DIR(cmd) & _IOC_READ) {
    std::memset(data, 0, size);
    return 0;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fuse_operations ops{};
  ops.getattr = fsGetattr;
  ops.readdir = fsReaddir;
  ops.open = fsOpen;
  ops.release = fsRelease;
  ops.read = fsRead;
  ops.write = fsWrite;
  ops.poll = fsPoll;
  ops.ioctl = fsIoctl;
  int status = fuse_main(argc, argv, &ops, nullptr);
  for (Handle* handle : handles) {
    if (handle->poll) fuse_pollhandle_destroy(handle->poll);
    delete handle;
  }
  devices.clear();
  return status;
}
