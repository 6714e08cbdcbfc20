#pragma once
#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "core/Dictation.h"
#include "core/Signal.h"
#include "core/async/TimerHandle.h"

namespace vuro {

class HistoryListModel;
class HomeContext;

// The Home page's state, made by each page it serves: the summary sentence, the sign-in and
// history-off notices and the rows. Its timers (copy marks, the midnight redraw) end with it.
class HomeModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(vuro::HomeContext* context READ context WRITE setContext NOTIFY contextChanged)
  Q_PROPERTY(QString overview READ overview NOTIFY overviewChanged)
  Q_PROPERTY(bool showSignIn READ showSignIn NOTIFY showSignInChanged)
  Q_PROPERTY(bool historyOff READ historyOff NOTIFY historyOffChanged)
  Q_PROPERTY(vuro::HistoryListModel* entries READ entries NOTIFY contextChanged)
  // The widest times of the locale's clock, which the rows' time column is sized to hold.
  Q_PROPERTY(QStringList widestTimes READ widestTimes NOTIFY contextChanged)

 public:
  // Entries whose delays make up the typical delay.
  static constexpr std::size_t kDelaySample = 50;
  static constexpr double kWeekSeconds = 604800;

  explicit HomeModel(QObject* parent = nullptr);
  ~HomeModel() override;

  HomeContext* context() const { return m_context; }
  void setContext(HomeContext* context);
  QString overview() const { return m_overview; }
  bool showSignIn() const { return m_showSignIn; }
  bool historyOff() const { return m_historyOff; }
  HistoryListModel* entries() const { return m_entries.get(); }
  QStringList widestTimes() const;

  Q_INVOKABLE void signIn();

  // The middle delay of the newest entries (the upper middle for an even count).
  static double typicalDelay(const std::vector<Dictation>& newestFirst);

 Q_SIGNALS:
  void contextChanged();
  void overviewChanged();
  void showSignInChanged();
  void historyOffChanged();

 private:
  void update();
  void armMidnight();

  QPointer<HomeContext> m_context;
  std::unique_ptr<HistoryListModel> m_entries;
  QString m_overview;
  bool m_showSignIn = false;
  bool m_historyOff = false;
  Subscription m_history;
  TimerHandle m_midnight;
};

}  // namespace vuro
