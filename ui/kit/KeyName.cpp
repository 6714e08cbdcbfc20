#include "ui/kit/KeyName.h"

#include "core/HotkeyKey.h"

namespace vuro {

QString keyName(const QString& hotkey) { return QString::fromStdString(hotkeyName(hotkey.toStdString())); }

}  // namespace vuro
