#include "dictation/SessionFocus.h"

#include <utility>

#include "core/Unicode.h"

namespace vuro {

std::string SessionFocus::appID() const {
  return context ? unicode::withoutControls(context->bundleID) : std::string("-");
}

std::optional<FocusFields> SessionFocus::fields() const {
  if (!context) return std::nullopt;
  return context->fields();
}

const std::optional<std::string>& SessionFocus::before() const {
  static const std::optional<std::string> none;
  return context ? context->textBefore : none;
}

const std::optional<std::string>& SessionFocus::after() const {
  static const std::optional<std::string> none;
  return context ? context->textAfter : none;
}

Task<void> captureFocus(Accessibility* accessibility, FocusTask out, int selectionLimit, bool readContext) {
  SessionFocus focus;
  if (readContext) {
    auto capturing = FocusContext::capture(*accessibility, selectionLimit);
    focus.context = co_await std::move(capturing);
  }
  if (readContext) {
    focus.secure = focus.context && focus.context->isSecure;
  } else {
    // Even a dictation that may not read the app's text asks whether it is a password field.
    auto asking = FocusContext::isSecureField(*accessibility);
    focus.secure = co_await std::move(asking);
  }
  out->set(std::move(focus));
}

}  // namespace vuro
