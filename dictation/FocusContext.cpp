#include "dictation/FocusContext.h"

namespace vuro {

FocusFields FocusContext::fields() const {
  return FocusFields{appName, bundleID, windowTitle, role, label, textBefore, selectedText, textAfter, isSecure};
}

}  // namespace vuro
