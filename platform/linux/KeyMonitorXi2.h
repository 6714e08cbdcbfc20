#pragma once
#include <array>
#include <bitset>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include "core/async/Executor.h"
#include "platform/KeyMonitor.h"

namespace vuro {

// The keyboard through XInput2 raw key events on the root window: every key of every
// keyboard, whichever window has the focus and through grabs, synthetic (XTest) keys
// included. Its thread waits on the display; while keys are down it re-reads the keyboard's
// state every kRecheck, so a release the server never reported still arrives.
class KeyMonitorXi2 final : public KeyMonitor {
 public:
  static constexpr auto kRecheck = std::chrono::milliseconds(200);

  // `display` by name; empty: $DISPLAY.
  KeyMonitorXi2(Executor& executor, std::string display = {});
  ~KeyMonitorXi2() override;

  Result<void> start(std::function<void(KeyEvent)> onEvent) override;
  void stop() override;
  // Not fn: keyboards either keep it to themselves or report it above the highest keycode
  // (255) the X protocol can carry, so no X client ever sees it.
  bool canSee(HotkeyKey key) const override { return key != HotkeyKey::fn; }

  // The keys we saw go down that the server's keymap (XQueryKeymap's 32 bytes, one bit per
  // keycode) has up: their releases never came. They are taken out of `down`.
  static std::vector<int> missedReleases(std::bitset<256>& down, const std::array<char, 32>& keymap);

 private:
  struct Watch;

  Executor& m_executor;
  std::string m_display;
  std::shared_ptr<int> m_generation = std::make_shared<int>(0);
  std::unique_ptr<Watch> m_watch;
};

}  // namespace vuro
