#include "dictation/Rewrite.h"

#include "core/Unicode.h"

namespace vuro {

Result<std::string> Rewrite::selection(const std::optional<FocusContext>& context) {
  if (!context) return VuroError::noSelection();
  if (context->isSecure) return VuroError::secureField();
  // Always the command limit: a dictation's shorter snapshot is never rewritten.
  if (context->isSelectionCut) return VuroError::selectionTooLong(FocusContext::kCommandSelectionLimit);
  if (context->selectedText && !unicode::isBlankText(*context->selectedText)) return *context->selectedText;
  return VuroError::noSelection();
}

}  // namespace vuro
