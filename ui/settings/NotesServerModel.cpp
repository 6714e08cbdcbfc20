#include "ui/settings/NotesServerModel.h"

#include <chrono>

#include "core/Json.h"
#include "core/Utf8.h"
#include "core/async/Executor.h"
#include "ui/kit/WindowContext.h"

namespace vuro {
namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

std::string validUtf8(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    if (utf8::next(text, i) == utf8::kInvalid)
      out += "\xEF\xBF\xBD";
    else
      out.append(text, start, i - start);
  }
  return out;
}

}  // namespace

NotesServerModel::NotesServerModel(QObject* parent)
    : QObject(parent),
      m_window(*this, {.refresh =
                           [this] {
                             if (!m_window || m_shown) cameOnScreen();
                           },
                       .changed = [this] { Q_EMIT windowChanged(); }}) {
  const std::string program = MCPSetup::command();
  m_command = qt(claudeCodeCommand(program));
  m_json = qt(otherAppsJson(program));
}

NotesServerModel::~NotesServerModel() = default;

std::string NotesServerModel::claudeCodeCommand(const std::string& program) {
  std::string quoted;
  for (char c : program) {
    // Inside double quotes only these four keep a meaning for the shell.
    if (c == '"' || c == '$' || c == '`' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "claude mcp add --scope user vuro -- \"" + quoted + "\" --mcp";
}

std::string NotesServerModel::otherAppsJson(const std::string& program) {
  Json entry = MCPSetup::entry();
  entry["command"] = validUtf8(program);
  auto text = json::write(Json{{"mcpServers", {{"vuro", std::move(entry)}}}});
  return text ? std::move(*text) : std::string();
}

void NotesServerModel::setWindow(WindowContext* window) { m_window.set(window); }

void NotesServerModel::setShown(bool shown) {
  if (m_shown == shown) return;
  m_shown = shown;
  if (shown) cameOnScreen();
  Q_EMIT shownChanged();
}

void NotesServerModel::cameOnScreen() {
  m_resets.clear();
  const bool wasAdded = m_addedNow;
  m_addedNow = false;
  setCopied({});
  // Claude Desktop's file as it is now.
  MCPSetup::State state = m_window ? MCPSetup::claudeDesktopState() : MCPSetup::State{};
  if (wasAdded && state == m_desktop) Q_EMIT desktopChanged();  // the status drops "Added."
  setDesktop(std::move(state));
}

QString NotesServerModel::desktopState() const {
  switch (m_desktop.kind) {
    case MCPSetup::State::Kind::otherCopy: return QStringLiteral("otherCopy");
    case MCPSetup::State::Kind::unreadable: return QStringLiteral("unreadable");
    case MCPSetup::State::Kind::absent: return QStringLiteral("absent");
    case MCPSetup::State::Kind::added: return QStringLiteral("added");
  }
  return {};
}

QString NotesServerModel::desktopStatus() const {
  switch (m_desktop.kind) {
    case MCPSetup::State::Kind::otherCopy:
      return QStringLiteral("Claude Desktop starts another copy of Vuro: ") + qt(m_desktop.text);
    case MCPSetup::State::Kind::unreadable: return qt(m_desktop.text);
    case MCPSetup::State::Kind::absent:
      return QStringLiteral("Adds Vuro to Claude Desktop. Quit Claude Desktop and open it again afterwards.");
    case MCPSetup::State::Kind::added:
      return m_addedNow ? QStringLiteral("Added. Quit Claude Desktop and open it again to load Vuro.")
                        : QStringLiteral("Vuro is in Claude Desktop. Not listed there? Quit Claude Desktop and open it again.");
  }
  return {};
}

QString NotesServerModel::desktopAction() const {
  switch (m_desktop.kind) {
    case MCPSetup::State::Kind::absent: return QStringLiteral("Add to Claude");
    case MCPSetup::State::Kind::otherCopy: return QStringLiteral("Update");
    default: return {};
  }
}

void NotesServerModel::addToClaudeDesktop() {
  auto added = MCPSetup::addToClaudeDesktop();
  if (!added) return setDesktop({MCPSetup::State::Kind::unreadable, added.failure().description()});
  m_addedNow = true;
  setDesktop(MCPSetup::claudeDesktopState());
  Q_EMIT desktopChanged();
}

void NotesServerModel::setDesktop(MCPSetup::State state) {
  if (state == m_desktop) return;
  m_desktop = std::move(state);
  Q_EMIT desktopChanged();
}

void NotesServerModel::copy(const QString& title, const QString& text) {
  if (!m_window) return;
  m_window->copy(text);
  setCopied(title);
  std::erase_if(m_resets, [](const TimerHandle& t) { return !t.pending(); });
  auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kCopiedSeconds));
  // Each click's reset compares titles only: a second click does not extend the mark.
  m_resets.push_back(m_window->executor().postAfter(delay, [this, title] {
    if (m_copied == title) setCopied({});
  }));
}

std::size_t NotesServerModel::pendingResets() const {
  std::size_t n = 0;
  for (const auto& t : m_resets) n += t.pending() ? 1 : 0;
  return n;
}

void NotesServerModel::setCopied(const QString& title) {
  if (title == m_copied) return;
  m_copied = title;
  Q_EMIT copiedChanged();
}

}  // namespace vuro
