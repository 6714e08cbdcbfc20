#include "platform/linux/NotificationsUnavailable.h"

namespace vuro {

void NotificationsUnavailable::available(std::function<void(bool)> done) {
  m_executor.post([done = std::move(done)] { done(false); });
}

void NotificationsUnavailable::post(DesktopNotification, std::function<void(std::optional<std::uint32_t>)> done) {
  m_executor.post([done = std::move(done)] { done(std::nullopt); });
}

void NotificationsUnavailable::close(std::uint32_t) {}

}  // namespace vuro
