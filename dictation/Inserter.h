#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "core/async/Executor.h"
#include "platform/Clipboard.h"
#include "platform/KeySynth.h"

namespace vuro {

// Types results into the focused field by pasting them, and the text rules that go with it.
// One per application, on the main thread: it remembers the user's clipboard between a
// paste and its restore, so pastes in quick succession never lose it.
class Inserter {
 public:
  static constexpr Duration kRestoreDelay = std::chrono::milliseconds(800);
  // Our own mark on what we put on the clipboard; such content is never taken for the user's.
  static constexpr const char* kOwnMark = "application/x-vuro-paste";
  // Clipboard managers keep no history of content marked so.
  static constexpr const char* kManagerHint = "x-kde-passwordManagerHint";

  // The facilities must outlive the inserter.
  Inserter(Executor& executor, Clipboard& clipboard, KeySynth& keys);
  // A restore still waiting is done now: the user's clipboard is never left behind.
  ~Inserter();
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;

  // How long the last paste's steps took, on the executor's clock: reading the clipboard to
  // save the user's, taking it for the text, sending Ctrl+V.
  struct Steps {
    Duration save{};
    Duration take{};
    Duration keys{};
  };

  // Puts the text on the clipboard, presses Ctrl+V and puts the user's clipboard back
  // kRestoreDelay later, unless someone copied in the meantime. Fails when the clipboard
  // cannot be taken, or when the keys cannot be sent: then the text stays on the clipboard
  // for the user to paste, and the failure's message says so.
  Result<void> paste(std::string text);

  // The text with a space put in front or behind where the neighbouring text calls for one.
  static std::string spaced(std::string_view text, const std::optional<std::string>& before,
                            const std::optional<std::string>& after);
  // The new text with the white space that leads and trails the old text around it, so a
  // rewritten selection keeps its place in the sentence. The new text is not trimmed.
  static std::string keepingEdges(std::string_view old, std::string_view replacement);

  const Steps& lastSteps() const { return m_steps; }

 private:
  void restore();

  Executor& m_executor;
  Clipboard& m_clipboard;
  KeySynth& m_keys;
  // The user's clipboard waiting to be put back, and the change count our paste left.
  ClipboardContent m_saved;
  std::uint64_t m_count = 0;
  TimerHandle m_restore;
  Steps m_steps;
};

}  // namespace vuro
