#include "platform/qt/NotificationsDBus.h"
#include "platform/qt/NotificationSignals.h"
#include "core/async/AliveFlag.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusServiceWatcher>

#include <atomic>
#include <utility>
#include <set>

namespace vuro {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusConnection connectTo(const std::string& address) {
  if (address.empty()) return QDBusConnection::sessionBus();
  static std::atomic<int> count{0};
  QString name = QStringLiteral("vuro-notifications-%1").arg(count++);
  return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

// A connection of our own (not the shared session bus) goes with its user.
void release(const QString& name) {
  if (name.startsWith(QStringLiteral("vuro-notifications-"))) QDBusConnection::disconnectFromBus(name);
}

}  // namespace

// The Qt side: lives on the executor's (Qt's) thread and receives the bus's answers there.
class NotificationsDBus::Link : public QObject {
  Q_OBJECT

 public:
  Link(Executor& executor, NotificationsDBus& owner, QDBusConnection bus)
      : m_executor(executor), m_owner(owner), m_bus(std::move(bus)), m_watcher(kService, m_bus) {
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &Link::ownerChanged);
    // Subscribing by the well-known name lets the bus route only the owner's signals here;
    // actionInvoked() checks the sender once more against the owner it knows.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(QDBusMessage)));
    auto reply = m_bus.interface()->asyncCall(QStringLiteral("GetNameOwner"), kService);
    watch(reply, [this](QDBusPendingCallWatcher& call) {
      QDBusPendingReply<QString> name = call;
      if (!name.isError() && m_currentOwner.isEmpty()) m_currentOwner = name.value();
    });
  }
  ~Link() override { m_alive.revoke(); }
  QString connectionName() const { return m_bus.name(); }

  void available(std::function<void(bool)> done) {
    auto reply = m_bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), kService);
    watch(reply, [this, done = std::move(done)](QDBusPendingCallWatcher& call) {
      QDBusPendingReply<bool> owned = call;
      if (!owned.isError() && owned.value()) return answer(done, true);
      // A server that the bus starts on first use counts as there.
      auto listing = m_bus.interface()->asyncCall(QStringLiteral("ListActivatableNames"));
      watch(listing, [this, done](QDBusPendingCallWatcher& list) {
        QDBusPendingReply<QStringList> names = list;
        answer(done, !names.isError() && names.value().contains(kService));
      });
    });
  }

  void post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) {
    if (m_markupKnownFor == m_currentOwner && !m_currentOwner.isEmpty()) {
      return notify(std::move(notification), std::move(done));
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    watch(m_bus.asyncCall(ask), [this, notification = std::move(notification), done = std::move(done)](
                                    QDBusPendingCallWatcher& call) mutable {
      QDBusPendingReply<QStringList> capabilities = call;
      if (!capabilities.isError()) {
        m_markup = capabilities.value().contains(QStringLiteral("body-markup"));
        m_markupKnownFor = capabilities.reply().service();
        adoptOwner(m_markupKnownFor);
      }
      notify(std::move(notification), std::move(done));
    });
  }

  void close(std::uint32_t id) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    message << static_cast<uint>(id);
    m_bus.asyncCall(message);
    m_posted.erase(id);
  }

 private Q_SLOTS:
  void actionInvoked(const QDBusMessage& message) {
    // A signal from anyone but the server that showed our notifications, or about one we
    // did not post, is somebody else's business (or a forgery).
    if (message.service().isEmpty() || message.service() != m_currentOwner) return;
    auto invoked = notificationSignals::actionInvoked(message.arguments());
    if (!invoked || !m_posted.count(invoked->id)) return;
    std::uint32_t id = invoked->id;
    std::string action = std::move(invoked->key);
    m_executor.post([alive = m_alive.token(), owner = &m_owner, id, action] {
      if (alive) owner->actionInvoked.emit(id, action);
    });
  }

  // A closed notification can no longer be answered: its id is forgotten.
  void notificationClosed(const QDBusMessage& message) {
    if (message.service().isEmpty() || message.service() != m_currentOwner) return;
    auto closed = notificationSignals::closed(message.arguments());
    if (!closed || m_posted.erase(*closed) == 0) return;
    std::uint32_t id = *closed;
    m_executor.post([alive = m_alive.token(), owner = &m_owner, id] {
      if (alive) owner->closed.emit(id);
    });
  }

  void ownerChanged(const QString&, const QString&, const QString& newOwner) { adoptOwner(newOwner); }

 private:
  void adoptOwner(const QString& owner) {
    if (owner == m_currentOwner) return;
    bool hadOne = !m_currentOwner.isEmpty() || !m_posted.empty();
    m_currentOwner = owner;
    m_posted.clear();
    m_markupKnownFor.clear();
    if (!hadOne) return;
    m_executor.post([alive = m_alive.token(), target = &m_owner] {
      if (alive) target->serverChanged.emit();
    });
  }

  void notify(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) {
    QString body = QString::fromStdString(notification.body);
    // Where the server reads markup, a name like "<b>" must still show as written.
    if (m_markup) body = body.toHtmlEscaped();
    QStringList actions;
    for (const auto& [key, label] : notification.actions) actions << QString::fromStdString(key) << QString::fromStdString(label);
    QVariantMap hints;
    if (!notification.category.empty()) hints.insert(QStringLiteral("category"), QString::fromStdString(notification.category));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    if (!notification.soundName.empty())
      hints.insert(QStringLiteral("sound-name"), QString::fromStdString(notification.soundName));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vuro"));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    message << QStringLiteral("Vuro") << uint(0) << QString() << QString::fromStdString(notification.title) << body
            << actions << hints << int(-1);
    watch(m_bus.asyncCall(message), [this, done = std::move(done)](QDBusPendingCallWatcher& call) {
      QDBusPendingReply<uint> id = call;
      if (id.isError()) return answer(done, std::optional<std::uint32_t>());
      adoptOwner(id.reply().service());
      m_posted.insert(id.value());
      answer(done, std::optional<std::uint32_t>(id.value()));
    });
  }

  template <class T>
  void answer(const std::function<void(T)>& done, T value) {
    m_executor.post([done, value] { done(value); });
  }

  template <class F>
  void watch(const QDBusPendingCall& call, F onDone) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [watcher, onDone = std::move(onDone)]() mutable {
              onDone(*watcher);
              watcher->deleteLater();
            });
  }

  Executor& m_executor;
  NotificationsDBus& m_owner;
  QDBusConnection m_bus;
  QDBusServiceWatcher m_watcher;
  QString m_currentOwner;  // the unique name that owns the service, as last seen
  std::set<std::uint32_t> m_posted;
  bool m_markup = false;
  QString m_markupKnownFor;
  AliveFlag m_alive;
};

NotificationsDBus::NotificationsDBus(Executor& executor, std::string bus)
    : m_link(std::make_unique<Link>(executor, *this, connectTo(bus))) {}

NotificationsDBus::~NotificationsDBus() {
  QString name = m_link->connectionName();
  m_link.reset();
  release(name);
}

void NotificationsDBus::available(std::function<void(bool)> done) { m_link->available(std::move(done)); }

void NotificationsDBus::post(DesktopNotification notification, std::function<void(std::optional<std::uint32_t>)> done) {
  m_link->post(std::move(notification), std::move(done));
}

void NotificationsDBus::close(std::uint32_t id) { m_link->close(id); }

}  // namespace vuro

#include "NotificationsDBus.moc"
