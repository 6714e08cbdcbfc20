#pragma once
#include <QString>

namespace vuro {

// The dictation key as running text names it, by this keyboard's names ("right Alt").
QString keyName(const QString& hotkey);

}  // namespace vuro
