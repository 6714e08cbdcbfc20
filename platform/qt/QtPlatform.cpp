#include "platform/qt/QtPlatform.h"

#include <memory>

#include "platform/qt/ClipboardQt.h"

namespace vuro {

void useQtClipboard(Platform& platform) { platform.clipboard = std::make_unique<ClipboardQt>(); }

}  // namespace vuro
