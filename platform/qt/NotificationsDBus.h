#pragma once
#include <memory>
#include <string>

#include "core/async/Executor.h"
#include "platform/Notifications.h"

namespace vuro {

// Desktop notifications over D-Bus (org.freedesktop.Notifications) through QtDBus; needs a
// running Qt event loop on the executor's thread. ActionInvoked counts only when it comes
// from the name's current owner and names a notification this object posted with that
// owner; every id is forgotten when the owner changes (a new server counts from 1 again).
class NotificationsDBus final : public Notifications {
 public:
  // `bus`: a D-Bus address; empty for the session bus.
  explicit NotificationsDBus(Executor& executor, std::string bus = {});
  ~NotificationsDBus() override;
  NotificationsDBus(const NotificationsDBus&) = delete;
  NotificationsDBus& operator=(const NotificationsDBus&) = delete;

  void available(std::function<void(bool)> done) override;
  void post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) override;
  void close(std::uint32_t id) override;

  class Link;

 private:
  std::unique_ptr<Link> m_link;
};

}  // namespace vuro
