#include "platform/qt/QtPlatform.h"

#include <memory>

#include "platform/qt/ClipboardQt.h"
#include "platform/qt/NotificationsDBus.h"
#include "platform/qt/TrayHostQt.h"

namespace vuro {

void useQtFacilities(Platform& platform, Executor& executor) {
  // Under Wayland Qt's clipboard works only while a window of ours has the focus: a backend
  // that reaches the clipboard without it (data-control) stays.
  if (!platform.clipboard || !platform.clipboard->reachable()) platform.clipboard = std::make_unique<ClipboardQt>();
  platform.notifications = std::make_unique<NotificationsDBus>(executor);
  platform.trayHost = std::make_unique<TrayHostQt>();
}

}  // namespace vuro
