#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/Date.h"
#include "core/HotkeyKey.h"
#include "core/Signal.h"

namespace vuro {

class AccountStore;
class DisplayFormats;
class Executor;
class HistoryStore;

// What the Home page reads and may change, handed to it by the window's owner: it lives as
// long as the window, while each Home page builds its own HomeModel over it.
class HomeContext : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the window's owner")
  Q_PROPERTY(QString hotkey READ hotkey WRITE setHotkey NOTIFY hotkeyChanged)
  Q_PROPERTY(bool keepHistory READ keepHistory WRITE setKeepHistory NOTIFY keepHistoryChanged)
  Q_PROPERTY(bool signedIn READ signedIn WRITE setSignedIn NOTIFY signedInChanged)

 public:
  using CopyText = std::function<void(const QString&)>;
  using WallClock = std::function<Date()>;

  HomeContext(HistoryStore& history, Executor& executor, DisplayFormats& formats, CopyText copy,
              WallClock clock = &Date::now, QObject* parent = nullptr);
  ~HomeContext() override;

  HistoryStore& history() const { return m_history; }
  Executor& executor() const { return m_executor; }
  DisplayFormats& formats() const { return m_formats; }
  Date now() const { return m_clock(); }
  void copy(const QString& text) const { m_copy(text); }

  // The dictation key's stored name ("rightOption", "rightCommand", "fn").
  QString hotkey() const { return m_hotkey; }
  void setHotkey(const QString& hotkey);
  // Which keys this desktop reports (all of them until the owner says).
  void setKeysSeen(std::function<bool(HotkeyKey)> canSee);
  // Empty while the dictation key can be seen; else why it cannot, and which key to choose.
  QString unseenHotkeyAdvice() const;
  bool keepHistory() const { return m_keepHistory; }
  void setKeepHistory(bool keep);
  bool signedIn() const { return m_signedIn; }
  void setSignedIn(bool signedIn);
  // Follows the account's e-mail from now on.
  void followAccount(AccountStore& account);

 Q_SIGNALS:
  void hotkeyChanged();
  void keepHistoryChanged();
  void signedInChanged();
  // "Sign in" on the page: the owner shows the settings section.
  void signInRequested();

 private:
  HistoryStore& m_history;
  Executor& m_executor;
  DisplayFormats& m_formats;
  CopyText m_copy;
  WallClock m_clock;
  QString m_hotkey = QStringLiteral("rightOption");
  std::function<bool(HotkeyKey)> m_canSee = [](HotkeyKey) { return true; };
  bool m_keepHistory = true;
  bool m_signedIn = false;
  Subscription m_account;
};

}  // namespace vuro
