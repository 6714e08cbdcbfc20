#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace vuro::testing {

// Emulated input devices for the key monitor: a FUSE server of the tests (vuro_fake_evdev)
// serves them, and folder() holds links to them, as /dev/input holds device nodes, so that
// adding and removing one is seen through inotify like a hot plug.
class FakeEvdev {
 public:
  FakeEvdev();
  ~FakeEvdev();
  FakeEvdev(const FakeEvdev&) = delete;
  FakeEvdev& operator=(const FakeEvdev&) = delete;

  // False (with the reason in why()) when the server did not come up: the test fails.
  bool ready() const { return m_ready; }
  const std::string& why() const { return m_why; }
  std::string folder() const { return (m_root / "dev").string(); }

  // `kind`: keyboard, fn-keyboard or mouse. Linked into the folder unless `linked` is false.
  bool add(const std::string& name, const std::string& kind, bool linked = true);
  bool link(const std::string& name);
  // Unplugged: reads of it fail (ENODEV) and its link goes.
  bool unplug(const std::string& name);
  // One EV_KEY record (value 1 down, 0 up, 2 repeat) and the report that ends it.
  bool key(const std::string& name, int code, int value);
  // The kernel's note that records were dropped, then a report.
  bool dropped(const std::string& name);
  // The device's key state changes without a record, as when records are lost.
  bool setState(const std::string& name, int code, bool down);
  // Opening it is refused from now on (EACCES).
  bool lock(const std::string& name);
  // How many readers have the device open now.
  int readers(const std::string& name) const;
  // Waits (real time) until `count` readers have the device open.
  bool waitForReaders(const std::string& name, int count);

 private:
  bool write(const std::string& name, int type, int code, int value);
  bool control(const std::string& line);

  std::filesystem::path m_root;
  pid_t m_server = -1;
  bool m_ready = false;
  std::string m_why;
  std::map<std::string, int> m_writers;
};

}  // namespace vuro::testing
