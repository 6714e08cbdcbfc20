#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Signal.h"

namespace vuro {

// The application whose window is active, as it names itself over the accessibility bus.
// Both texts come from that application: they may hold anything.
struct FrontApp {
  std::string name;  // the application's own name; empty when it gives none
  std::string id;    // its program's name; empty when unknown
};

// A stretch of a field's text in the toolkit's own units (code points for GTK, UTF-16 units
// for Qt); only ever handed back to the same field.
struct TextSpan {
  int start = 0;
  int length = 0;
};

// Blocking reads of the focused field of the frontmost application, one capture's worth.
// Each read asks the application and fails (absent, false) when it cannot answer in time;
// once the capture's deadline has passed every read fails at once.
class FocusReader {
 public:
  virtual ~FocusReader() = default;
  // Absent when no application is in front (or the accessibility bus is unreachable).
  virtual std::optional<FrontApp> application() = 0;
  virtual std::optional<std::string> windowTitle() = 0;
  // Looks for the focused element inside the active window; the reads below are its.
  virtual bool findFocus() = 0;
  virtual std::optional<std::string> role() = 0;
  virtual bool isPassword() = 0;
  // Human labels in order of preference (placeholder, description, name); may be blank.
  virtual std::vector<std::string> labels() = 0;
  // The selection, or the caret as an empty span; absent without a text interface.
  virtual std::optional<TextSpan> selection() = 0;
  virtual std::optional<int> characterCount() = 0;
  // The text of [start, end) as the application cuts it.
  virtual std::optional<std::string> text(int start, int end) = 0;
};

// The desktop's accessibility layer: the focused field and the permission to use it.
class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // The accessibility bus is on and keys can be watched and synthesized: the last reading, at
  // once (false before the first). Each call also asks for a fresh reading in the background,
  // so a caller that polls sees changes even where the desktop announces none.
  virtual bool trusted() = 0;
  // Turns the accessibility bus on, so applications start to show themselves on it; the
  // reading after it comes through trustChanged.
  virtual void requestTrust() = 0;
  // What the user does to grant the trust, one sentence, where the desktop's own switch is
  // not all (reading the keys needs a group); empty otherwise.
  virtual std::string trustAdvice() { return {}; }
  // Runs `job` once, on the facility's own thread (never the caller's), with a reader whose
  // reads share one deadline. The job hands its result back itself (post to an executor).
  virtual void read(std::function<void(FocusReader&)> job) = 0;

  // A reading that differs from the last one announced (the first one counts when it is
  // true), on the executor the facility was made with.
  Signal<bool> trustChanged;
};

}  // namespace vuro
