#include "platform/qt/QtPlatform.h"

#include "platform/qt/NotificationsDBus.h"

namespace vuro {

void useQtFacilities(Platform& platform, Executor& executor) {
  platform.notifications = std::make_unique<NotificationsDBus>(executor);
}

}  // namespace vuro
