#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Signal.h"

namespace vuro {

// One desktop notification to show now.
struct DesktopNotification {
  std::string title;
  std::string body;  // plain text; empty for none
  // (key, label) pairs; "default" is the notification itself being clicked.
  std::vector<std::pair<std::string, std::string>> actions;
  std::string category;  // a hint for the server ("meeting")
  // A name of the freedesktop sound theme for the server to play; empty for silence.
  std::string soundName;

  bool operator==(const DesktopNotification&) const = default;
};

// The desktop's notification server. Every answer and notice arrives on the executor the
// backend was made with; no call blocks its caller.
class Notifications {
 public:
  virtual ~Notifications() = default;
  // Whether a notification server is there to show anything.
  virtual void available(std::function<void(bool)> done) = 0;
  // Shows the notification; its id, or none when no server took it.
  virtual void post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) = 0;
  virtual void close(std::uint32_t id) = 0;

  // The user chose an action of a notification posted through this object. Only answers
  // from the server that showed it arrive here; ids are forgotten when the server changes.
  Signal<std::uint32_t, std::string> actionInvoked;
  // A notification posted through this object went away (dismissed, expired, closed).
  Signal<std::uint32_t> closed;
  // The server went away or another one took its place: earlier ids mean nothing now.
  Signal<> serverChanged;
};

}  // namespace vuro
