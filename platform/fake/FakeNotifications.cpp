#include "platform/fake/FakeNotifications.h"

namespace vuro {

void FakeNotifications::available(std::function<void(bool)> done) {
  m_executor.post([done = std::move(done), present = serverPresent] { done(present); });
}

void FakeNotifications::post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) {
  std::optional<std::uint32_t> id;
  if (serverPresent) {
    id = m_next++;
    shown[*id] = notification;
    posted.push_back(std::move(notification));
  }
  m_executor.post([done = std::move(done), id] { done(id); });
}

void FakeNotifications::close(std::uint32_t id) {
  closedByUs.push_back(id);
  shown.erase(id);
}

void FakeNotifications::restartServer() {
  shown.clear();
  m_next = 1;
  serverChanged.emit();
}

}  // namespace vuro
