#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

#include "core/async/TimerHandle.h"
#include "mcp/MCPSetup.h"
#include "ui/kit/WindowBinding.h"
#include "ui/kit/WindowContext.h"

namespace vuro {

// The notes server sections: the Claude Desktop registration (read each time the page comes on
// screen, `shown`, and after each add; the "Added" and "Copied" marks start over then), the Claude Code command and the snippet for other apps, each copied with a
// "Copied" mark for 1.5 s. The marks' timers end with the model.
class NotesServerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::WindowContext* window READ window WRITE setWindow NOTIFY windowChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  // "absent", "otherCopy", "unreadable" or "added"
  Q_PROPERTY(QString desktopState READ desktopState NOTIFY desktopChanged)
  Q_PROPERTY(QString desktopStatus READ desktopStatus NOTIFY desktopChanged)
  Q_PROPERTY(bool desktopError READ desktopError NOTIFY desktopChanged)
  // The row's button, empty when it has none.
  Q_PROPERTY(QString desktopAction READ desktopAction NOTIFY desktopChanged)
  Q_PROPERTY(QString command READ command CONSTANT)
  Q_PROPERTY(QString otherAppsJson READ otherAppsJson CONSTANT)
  // The title of the copy button that copied last, until 1.5 s have passed.
  Q_PROPERTY(QString copied READ copied NOTIFY copiedChanged)

 public:
  static constexpr double kCopiedSeconds = 1.5;

  explicit NotesServerModel(QObject* parent = nullptr);
  ~NotesServerModel() override;

  WindowContext* window() const { return m_window; }
  void setWindow(WindowContext* window);
  // Whether the page is on screen; true until told otherwise.
  bool shown() const { return m_shown; }
  void setShown(bool shown);
  QString desktopState() const;
  QString desktopStatus() const;
  bool desktopError() const { return m_desktop.kind == MCPSetup::State::Kind::unreadable; }
  QString desktopAction() const;
  QString command() const { return m_command; }
  QString otherAppsJson() const { return m_json; }
  QString copied() const { return m_copied; }
  // Copy marks still to be reset (tests).
  std::size_t pendingResets() const;

  Q_INVOKABLE void addToClaudeDesktop();
  Q_INVOKABLE void copy(const QString& title, const QString& text);

  // The Claude Code command line: the path double-quoted for the shell, so a path with
  // blanks or quotes stays one argument and starts nothing else.
  static std::string claudeCodeCommand(const std::string& program);
  // The snippet for other apps; a path that is not UTF-8 is written with U+FFFD in place of
  // what does not decode, so the snippet always parses.
  static std::string otherAppsJson(const std::string& program);

 Q_SIGNALS:
  void windowChanged();
  void shownChanged();
  void desktopChanged();
  void copiedChanged();

 private:
  void cameOnScreen();
  void setDesktop(MCPSetup::State state);
  void setCopied(const QString& title);

  WindowBinding m_window;
  bool m_shown = true;
  MCPSetup::State m_desktop;
  bool m_addedNow = false;
  QString m_command;
  QString m_json;
  QString m_copied;
  std::vector<TimerHandle> m_resets;
};

}  // namespace vuro
