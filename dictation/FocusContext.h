#pragma once
#include <optional>
#include <string>

#include "core/FocusFields.h"
#include "core/async/Task.h"

namespace vuro {
class Accessibility;
class FocusReader;

// A snapshot of the focused field, copied freely; holds nothing of the application it
// came from. Positions and lengths are in the units the field's toolkit counts in (UTF-16
// code units for Qt, code points for GTK), so they always mean what the field means.
// What the service is told is its base, so the two can never drift apart.
struct FocusContext : FocusFields {
  static constexpr int kTextBefore = 1500;
  static constexpr int kTextAfter = 300;
  static constexpr int kCommandSelectionLimit = 6000;
  static constexpr int kDictationSelectionLimit = 2000;

  // selectedText is cut to the caller's limit, and absent for a bare cursor.
  bool isSelectionCut = false;  // the selection is longer than the limit it was taken with

  // What the service is told: everything but the cut flag.
  const FocusFields& fields() const { return *this; }

  // The snapshot of the field that has the focus now, read on the accessibility facility's
  // own thread, so the caller never blocks; absent when no application is in front (also one
  // that does not show itself to the accessibility layer: terminals, many other programs).
  static Task<std::optional<FocusContext>> capture(Accessibility& accessibility, int selectionLimit);
  // Only whether the focused field is a password field, reading nothing else of it (for a
  // dictation that may not read the app's text). The same rule as the snapshot's flag.
  static Task<bool> isSecureField(Accessibility& accessibility);
  static bool readSecure(FocusReader& reader);
  // The same reads, blocking, on the reader's thread. Whatever cannot be read stays absent;
  // a password field gives its application, window, role and the flag, never its text.
  static std::optional<FocusContext> read(FocusReader& reader, int selectionLimit);

  bool operator==(const FocusContext&) const = default;
};

}  // namespace vuro
