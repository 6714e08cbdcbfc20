#include "tests/support/evdev/FakeEvdev.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/Async.h"

namespace vuro::testing {

namespace {

bool waitFor(const std::function<bool()>& done) { return waitUntil(done, std::chrono::seconds(5)); }

}  // namespace

FakeEvdev::FakeEvdev() {
  char pattern[] = "/tmp/vuro-evdev-XXXXXX";
  if (!::mkdtemp(pattern)) {
    m_why = "no temporary folder";
    return;
  }
  m_root = pattern;
  std::filesystem::create_directory(m_root / "mnt");
  std::filesystem::create_directory(m_root / "dev");
  std::string mount = (m_root / "mnt").string();
  m_server = ::fork();
  if (m_server == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execl(VURO_FAKE_EVDEV, VURO_FAKE_EVDEV, "-f", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0",
            mount.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::filesystem::path controlFile = m_root / "mnt" / "control";
  m_ready = waitFor([&] {
    struct stat st;
    return ::stat(controlFile.c_str(), &st) == 0 || ::waitpid(m_server, nullptr, WNOHANG) != 0;
  }) && std::filesystem::exists(controlFile);
  if (!m_ready) m_why = "the emulated input devices did not come up (is /dev/fuse there?)";
}

FakeEvdev::~FakeEvdev() {
  for (auto& [name, fd] : m_writers) ::close(fd);
  if (m_server > 0) {
    ::kill(m_server, SIGTERM);
    ::waitpid(m_server, nullptr, 0);
  }
  if (!m_root.empty()) {
    ::umount2((m_root / "mnt").c_str(), MNT_DETACH);
    std::error_code error;
    std::filesystem::remove_all(m_root / "dev", error);
    std::filesystem::remove(m_root / "mnt", error);
    std::filesystem::remove(m_root, error);
  }
}

bool FakeEvdev::control(const std::string& line) {
  int fd = ::open((m_root / "mnt" / "control").c_str(), O_WRONLY);
  if (fd < 0) return false;
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return ok;
}

bool FakeEvdev::add(const std::string& name, const std::string& kind, bool linked) {
  if (!control("add " + name + " " + kind + "\n")) return false;
  int fd = ::open((m_root / "mnt" / name).c_str(), O_WRONLY);
  if (fd < 0) return false;
  m_writers[name] = fd;
  return !linked || link(name);
}

bool FakeEvdev::link(const std::string& name) {
  std::error_code error;
  std::filesystem::create_symlink(m_root / "mnt" / name, m_root / "dev" / name, error);
  return !error;
}

bool FakeEvdev::unplug(const std::string& name) {
  bool ok = control("unplug " + name + "\n");
  std::error_code error;
  std::filesystem::remove(m_root / "dev" / name, error);
  return ok && !error;
}

bool FakeEvdev::write(const std::string& name, int type, int code, int value) {
  auto it = m_writers.find(name);
  if (it == m_writers.end()) return false;
  input_event records[2]{};
  records[0].type = static_cast<unsigned short>(type);
  records[0].code = static_cast<unsigned short>(code);
  records[0].value = value;
  records[1].type = EV_SYN;
  records[1].code = SYN_REPORT;
  return ::write(it->second, records, sizeof records) == static_cast<ssize_t>(sizeof records);
}

bool FakeEvdev::key(const std::string& name, int code, int value) { return write(name, EV_KEY, code, value); }

bool FakeEvdev::dropped(const std::string& name) { return write(name, EV_SYN, SYN_DROPPED, 0); }

bool FakeEvdev::setState(const std::string& name, int code, bool down) {
  return control("set " + name + " " + std::to_string(code) + " " + (down ? "1" : "0") + "\n");
}

bool FakeEvdev::lock(const std::string& name) { return control("lock " + name + "\n"); }

int FakeEvdev::readers(const std::string& name) const {
  struct stat st;
  return ::stat((m_root / "mnt" / name).c_str(), &st) == 0 ? static_cast<int>(st.st_size) : -1;
}

bool FakeEvdev::waitForReaders(const std::string& name, int count) {
  return waitFor([&] { return count == 0 ? readers(name) == 0 : readers(name) >= count; });
}

}  // namespace vuro::testing
