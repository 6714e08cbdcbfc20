#pragma once
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <cstdint>
#include <optional>
#include <string>

namespace vuro::notificationSignals {

// The arguments of the notification server's signals, taken only in the types the signals
// carry; a signal of any other shape is not the server's and says nothing.
struct Action {
  std::uint32_t id = 0;
  std::string key;
};
// ActionInvoked (UINT32 id, STRING action_key).
std::optional<Action> actionInvoked(const QList<QVariant>& arguments);
// NotificationClosed (UINT32 id, UINT32 reason): the id; a server that leaves out the reason
// is still heard.
std::optional<std::uint32_t> closed(const QList<QVariant>& arguments);

}  // namespace vuro::notificationSignals
