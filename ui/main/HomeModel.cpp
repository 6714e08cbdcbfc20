#include "ui/main/HomeModel.h"

#include <algorithm>
#include <chrono>

#include "core/HistoryStore.h"
#include "core/async/Executor.h"
#include "ui/kit/DisplayFormats.h"
#include "ui/kit/KeyName.h"
#include "ui/main/HistoryListModel.h"
#include "ui/main/HomeContext.h"

namespace vuro {

HomeModel::HomeModel(QObject* parent) : QObject(parent) {}

HomeModel::~HomeModel() = default;

void HomeModel::setContext(HomeContext* context) {
  if (m_context == context) return;
  if (m_context) m_context->disconnect(this);
  m_history.reset();
  m_midnight.cancel();
  m_context = context;
  m_entries.reset(context ? new HistoryListModel(*context) : nullptr);
  if (context) {
    // An owner that goes first takes the page's rows with it, never leaving them dangling.
    connect(context, &QObject::destroyed, this, [this] {
      m_history.reset();
      m_midnight.cancel();
      m_entries.reset();
      update();
      Q_EMIT contextChanged();
    });
    connect(context, &HomeContext::hotkeyChanged, this, &HomeModel::update);
    connect(context, &HomeContext::keepHistoryChanged, this, &HomeModel::update);
    connect(context, &HomeContext::signedInChanged, this, &HomeModel::update);
    m_history = context->history().changed.connect([this](const ListChange&) { update(); });
    armMidnight();
  }
  update();
  Q_EMIT contextChanged();
}

QStringList HomeModel::widestTimes() const {
  QStringList times;
  if (m_context)
    for (const auto& t : m_context->formats().widestClockTimes()) times << QString::fromStdString(t);
  return times;
}

double HomeModel::typicalDelay(const std::vector<Dictation>& newestFirst) {
  std::vector<double> delays;
  for (std::size_t i = 0; i < newestFirst.size() && i < kDelaySample; ++i) delays.push_back(newestFirst[i].seconds);
  if (delays.empty()) return 0;
  std::sort(delays.begin(), delays.end());
  return delays[delays.size() / 2];
}

void HomeModel::update() {
  QString overview;
  bool signInCard = false, off = false;
  if (m_context) {
    const auto& entries = m_context->history().entries();
    if (entries.empty()) {
      // A key that never fires would leave the user holding it for nothing.
      QString advice = m_context->unseenHotkeyAdvice();
      overview = advice.isEmpty() ? QStringLiteral("Nothing yet. Hold %1 in any text field, speak and let go.")
                                        .arg(keyName(m_context->hotkey()))
                                  : QStringLiteral("Nothing yet. ") + advice + QStringLiteral(".");
    } else {
      auto& formats = m_context->formats();
      const Date now = m_context->now();
      const auto today = formats.dayOf(now);
      long long dictationsToday = 0, words = 0;
      for (const auto& e : entries) {
        if (formats.dayOf(e.date) == today) ++dictationsToday;
        if (e.date.secondsSinceReference > now.secondsSinceReference - kWeekSeconds) words += e.words();
      }
      overview = (dictationsToday == 1 ? QStringLiteral("1 dictation")
                                       : QStringLiteral("%1 dictations").arg(dictationsToday)) +
                 QStringLiteral(" today and ") + QString::fromStdString(formats.grouped(words)) +
                 QStringLiteral(" words this week. Text appears ") +
                 QString::fromStdString(formats.oneDecimal(typicalDelay(entries))) +
                 QStringLiteral(" s after you let go.");
    }
    signInCard = !m_context->signedIn();
    off = !m_context->keepHistory();
  }
  if (overview != m_overview) {
    m_overview = overview;
    Q_EMIT overviewChanged();
  }
  if (signInCard != m_showSignIn) {
    m_showSignIn = signInCard;
    Q_EMIT showSignInChanged();
  }
  if (off != m_historyOff) {
    m_historyOff = off;
    Q_EMIT historyOffChanged();
  }
}

// "Today" and today's count follow the calendar day: look again when the next day starts,
// and at least hourly, since the wall clock may be set while we wait.
void HomeModel::armMidnight() {
  const Date now = m_context->now();
  double wait = m_context->formats().startOfNextDay(now).secondsSinceReference - now.secondsSinceReference;
  wait = std::clamp(wait, 1.0, 3600.0);
  auto delay = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(wait));
  m_midnight = m_context->executor().postAfter(delay, [this] {
    m_entries->refreshDay();
    update();
    armMidnight();
  });
}

void HomeModel::signIn() {
  if (m_context) Q_EMIT m_context->signInRequested();
}

}  // namespace vuro
