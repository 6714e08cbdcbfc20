#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/async/Completion.h"
#include "core/async/Task.h"
#include "dictation/FocusContext.h"
#include "platform/Platform.h"

namespace vuro {

// What the field a session speaks into is: the snapshot when one was taken, and whether it
// is a password field, which is asked even without a snapshot (FocusContext's one rule: a
// focused field whose kind did not answer in time counts as one; no accessible application
// or no focused field does not).
struct SessionFocus {
  std::optional<FocusContext> context;
  bool secure = false;

  // Application ids come from other programs: one line of plain text in the log.
  std::string appID() const;
  std::optional<FocusFields> fields() const;
  const std::optional<std::string>& before() const;
  const std::optional<std::string>& after() const;
};

// Taken at the press, awaited when the result is ready to go in.
using FocusTask = std::shared_ptr<Completion<SessionFocus>>;

// Reads the focused field into `out`; the app's text only when `readContext`.
Task<void> captureFocus(Accessibility* accessibility, FocusTask out, int selectionLimit, bool readContext);

}  // namespace vuro
