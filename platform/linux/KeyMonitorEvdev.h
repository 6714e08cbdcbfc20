#pragma once
#include <atomic>
#include <bitset>
#include <memory>
#include <string>
#include <thread>

#include "core/async/Executor.h"
#include "platform/KeyMonitor.h"

namespace vuro {

// The keyboard through the kernel's input devices (evdev), for sessions where no display
// server tells other programs about keys (Wayland). Reads every keyboard in the device folder,
// and the ones plugged in later (inotify; udev gives a new node its group a moment after it
// appears, so a change of its attributes counts as an arrival too). Never grabs a device: a
// grab would take the keyboard from the compositor. Needs read access to the devices (the
// `input` group); a device that cannot be opened is left out and logged once.
class KeyMonitorEvdev final : public KeyMonitor {
 public:
  explicit KeyMonitorEvdev(Executor& executor, std::string folder = "/dev/input");
  ~KeyMonitorEvdev() override;

  Result<void> start(std::function<void(KeyEvent)> onEvent) override;
  void stop() override;
  // fn: some keyboard that can be read reports KEY_FN.
  bool canSee(HotkeyKey key) const override;

  // What a device's key bits (EVIOCGBIT(EV_KEY)) make of it: a keyboard has letters or one of
  // the watched keys; pointers, power buttons and the like are not read.
  static bool isKeyboard(const std::bitset<0x300>& keys);
  static bool isModifier(int evdevCode);
  // Whether this user may read any input device of `folder` (none there: no).
  static bool canReadDevices(const std::string& folder);

 private:
  struct Watch;

  Executor& m_executor;
  std::string m_folder;
  std::shared_ptr<int> m_generation = std::make_shared<int>(0);
  std::unique_ptr<Watch> m_watch;
};

}  // namespace vuro
