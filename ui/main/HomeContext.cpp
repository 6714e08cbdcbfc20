#include "ui/main/HomeContext.h"

#include "core/AccountStore.h"

namespace vuro {

HomeContext::HomeContext(HistoryStore& history, Executor& executor, DisplayFormats& formats, CopyText copy,
                         WallClock clock, QObject* parent)
    : QObject(parent),
      m_history(history),
      m_executor(executor),
      m_formats(formats),
      m_copy(std::move(copy)),
      m_clock(std::move(clock)) {}

HomeContext::~HomeContext() = default;

void HomeContext::setHotkey(const QString& hotkey) {
  if (m_hotkey == hotkey) return;
  m_hotkey = hotkey;
  Q_EMIT hotkeyChanged();
}

void HomeContext::setKeysSeen(std::function<bool(HotkeyKey)> canSee) {
  m_canSee = std::move(canSee);
  Q_EMIT hotkeyChanged();
}

QString HomeContext::unseenHotkeyAdvice() const {
  return QString::fromStdString(vuro::unseenHotkeyAdvice(m_hotkey.toStdString(), m_canSee));
}

void HomeContext::setKeepHistory(bool keep) {
  if (m_keepHistory == keep) return;
  m_keepHistory = keep;
  Q_EMIT keepHistoryChanged();
}

void HomeContext::setSignedIn(bool signedIn) {
  if (m_signedIn == signedIn) return;
  m_signedIn = signedIn;
  Q_EMIT signedInChanged();
}

void HomeContext::followAccount(AccountStore& account) {
  m_account =
      account.subscribeEmail([this](const std::optional<std::string>& email) { setSignedIn(email.has_value()); });
}

}  // namespace vuro
