#include "ui/kit/KeyName.h"

namespace vuro {

// The stored names are the other keyboard's: here "rightOption" is the right Alt key and
// "rightCommand" the right Super key, so the sentence names the keys on this keyboard.
QString keyName(const QString& hotkey) {
  if (hotkey == u"fn") return QStringLiteral("Fn");
  if (hotkey == u"rightCommand") return QStringLiteral("right Super");
  return QStringLiteral("right Alt");
}

}  // namespace vuro
