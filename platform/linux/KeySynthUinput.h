#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/KeySynth.h"

struct input_event;

namespace vuro {

// Ctrl+V from a virtual keyboard of the kernel's (uinput): reaches every compositor, as a
// real keyboard would. Needs /dev/uinput writable (the package's udev rule gives it to the
// `input` group). The device is made at the first paste and kept: a compositor takes a
// moment to adopt a new keyboard, and presses sent before it has are lost.
class KeySynthUinput final : public KeySynth {
 public:
  // The kernel's calls, a seam for the tests (there is no uinput where they run).
  class Port {
   public:
    virtual ~Port() = default;
    virtual int open(const std::string& path) = 0;                  // fd, or -1 with errno
    virtual int ioctl(int fd, unsigned long request, unsigned long argument) = 0;
    virtual int setup(int fd, const void* setup) = 0;                // UI_DEV_SETUP
    virtual long write(int fd, const void* data, unsigned long size) = 0;
    virtual void close(int fd) = 0;
    virtual void settle(std::chrono::milliseconds wait) = 0;      // lets the compositor adopt it
  };
  static constexpr auto kSettle = std::chrono::milliseconds(150);
  static constexpr const char* kName = "Vuro paste keyboard";

  explicit KeySynthUinput(std::string path = "/dev/uinput", std::unique_ptr<Port> port = nullptr);
  ~KeySynthUinput() override;

  Result<void> pressPaste() override;

  // The records of one Ctrl+V: Ctrl down, V down, V up, Ctrl up, each ended by a report.
  static std::vector<input_event> pasteRecords();

 private:
  Result<void> create();
  void destroy();

  std::string m_path;
  std::unique_ptr<Port> m_port;
  int m_fd = -1;
};

}  // namespace vuro
