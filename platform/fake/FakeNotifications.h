#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/async/Executor.h"
#include "platform/Notifications.h"

namespace vuro {

// An in-memory notification server for tests; answers are posted to the executor.
class FakeNotifications final : public Notifications {
 public:
  explicit FakeNotifications(Executor& executor) : m_executor(executor) {}

  bool serverPresent = true;

  void available(std::function<void(bool)> done) override;
  void post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) override;
  void close(std::uint32_t id) override;

  // The user chose `action` on a notification; like the real backend, only one shown for us
  // by the current server is told.
  void invoke(std::uint32_t id, std::string action) {
    if (shown.count(id)) actionInvoked.emit(id, action);
  }
  // The user dismissed a shown notification.
  void dismiss(std::uint32_t id) {
    if (shown.erase(id)) closed.emit(id);
  }
  // Another server took over: what was shown is gone.
  void restartServer();

  std::map<std::uint32_t, DesktopNotification> shown;  // posted and not closed
  std::vector<DesktopNotification> posted;             // every one, in order
  std::vector<std::uint32_t> closedByUs;              // close() calls, in order

 private:
  Executor& m_executor;
  std::uint32_t m_next = 1;
};

}  // namespace vuro
