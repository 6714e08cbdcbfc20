#pragma once
#include "core/async/Executor.h"
#include "platform/Notifications.h"

namespace vuro {

// Notifications where the program runs without Qt's event loop (the command line): there is
// no server to show anything, and that is said, never a null facility.
class NotificationsUnavailable final : public Notifications {
 public:
  explicit NotificationsUnavailable(Executor& executor) : m_executor(executor) {}

  void available(std::function<void(bool)> done) override;
  void post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) override;
  void close(std::uint32_t id) override;

 private:
  Executor& m_executor;
};

}  // namespace vuro
