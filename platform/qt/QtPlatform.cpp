#include "platform/qt/QtPlatform.h"

#include <memory>

#include "platform/qt/ClipboardQt.h"
#include "platform/qt/NotificationsDBus.h"

namespace vuro {

void useQtClipboard(Platform& platform) { platform.clipboard = std::make_unique<ClipboardQt>(); }

void useQtNotifications(Platform& platform, Executor& executor) {
  platform.notifications = std::make_unique<NotificationsDBus>(executor);
}

}  // namespace vuro
