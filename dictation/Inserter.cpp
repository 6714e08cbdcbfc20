#include "dictation/Inserter.h"

#include <unicode/uchar.h>

#include <utility>

#include "core/Unicode.h"
#include "core/Utf8.h"

namespace vuro {

namespace {

// The first code point of the user-perceived character at [from, to).
char32_t firstOf(std::string_view s, std::size_t from) { return utf8::next(s, from); }

char32_t firstCharacter(std::string_view s) { return firstOf(s, 0); }

char32_t lastCharacter(std::string_view s) {
  auto bounds = unicode::graphemeBoundaries(s);
  return firstOf(s, bounds[bounds.size() - 2]);
}

bool isIn(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

constexpr std::u32string_view kNoSpaceAfter = U"([{\"'\u201C\u2018\u00AB\u201E/";
constexpr std::u32string_view kNoSpaceBefore = U".,;:!?)]}\u2026'\u2019\"";
constexpr std::u32string_view kEndsClause = U".,;:!?";

bool isLetterOrNumber(char32_t c) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

Inserter::Inserter(Executor& executor, Clipboard& clipboard, KeySynth& keys)
    : m_executor(executor), m_clipboard(clipboard), m_keys(keys) {}

Inserter::~Inserter() {
  if (m_restore.pending()) restore();
}

Result<void> Inserter::paste(std::string text) {
  // Whose clipboard is it? While our last paste is still on it, the user's is the one we
  // saved then; otherwise whatever is there, unless it carries our mark.
  m_steps = {};
  TimePoint began = m_executor.now();
  ClipboardContent user;
  bool ours = m_restore.pending() && m_clipboard.changeCount() == m_count;
  if (ours) {
    user = m_saved;
  } else {
    ClipboardContent current = m_clipboard.read();
    if (!current.find(kOwnMark)) {
      user = std::move(current);
    } else if (m_restore.pending()) {
      user = m_saved;
    }
  }

  TimePoint saved = m_executor.now();
  m_steps.save = saved - began;

  ClipboardContent mine;
  mine.formats = {{"text/plain", std::move(text)}, {kManagerHint, "secret"}, {kOwnMark, "1"}};
  auto written = m_clipboard.write(std::move(mine));
  if (!written) {
    m_steps.take = m_executor.now() - saved;
    return Failure::system("The clipboard could not be taken: " + written.failure().description());
  }
  m_saved = std::move(user);
  m_count = m_clipboard.changeCount();
  m_restore.cancel();
  TimePoint taken = m_executor.now();
  m_steps.take = taken - saved;
  auto pressed = m_keys.pressPaste();
  m_steps.keys = m_executor.now() - taken;
  if (!pressed) {
    // Nothing was pasted: the text stays where the user can paste it by hand.
    m_saved = {};
    return Failure::system("The text could not be pasted, it is on the clipboard: " + pressed.failure().description());
  }
  m_restore = m_executor.postAfter(kRestoreDelay, [this] { restore(); });
  return {};
}

void Inserter::restore() {
  m_restore.cancel();
  ClipboardContent saved = std::move(m_saved);
  m_saved = {};
  // Someone copied since our paste: theirs is newer than the one we kept.
  if (m_clipboard.changeCount() != m_count) return;
  m_clipboard.clear();
  if (!saved.empty()) (void)m_clipboard.write(std::move(saved));
}

std::string Inserter::spaced(std::string_view text, const std::optional<std::string>& before,
                             const std::optional<std::string>& after) {
  if (text.empty()) return std::string(text);
  std::string out;
  if (before && !before->empty()) {
    char32_t last = lastCharacter(*before);
    char32_t first = firstCharacter(text);
    if (!unicode::isBlank(last) && !isIn(last, kNoSpaceAfter) && !unicode::isBlank(first) && !isIn(first, kNoSpaceBefore))
      out += ' ';
  }
  out += text;
  if (after && !after->empty()) {
    char32_t following = firstCharacter(*after);
    char32_t last = lastCharacter(text);
    if (isLetterOrNumber(following) && (isLetterOrNumber(last) || isIn(last, kEndsClause))) out += ' ';
  }
  return out;
}

std::string Inserter::keepingEdges(std::string_view old, std::string_view replacement) {
  // The end of the leading run and the start of the trailing run, in bytes.
  std::size_t leadEnd = 0, trailStart = 0, i = 0;
  bool inLead = true;
  while (i < old.size()) {
    // An ill-formed byte is not blank: it is kept with the text around it.
    bool blank = unicode::isBlank(utf8::next(old, i));
    if (inLead && blank) leadEnd = i;
    if (!blank) {
      inLead = false;
      trailStart = i;
    }
  }
  if (inLead) trailStart = leadEnd;  // all blank: one run, not counted twice
  std::string out(old.substr(0, leadEnd));
  out += replacement;
  out += old.substr(std::max(trailStart, leadEnd));
  return out;
}

}  // namespace vuro
