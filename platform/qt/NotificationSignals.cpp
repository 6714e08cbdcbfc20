#include "platform/qt/NotificationSignals.h"

#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace vuro::notificationSignals {
namespace {

bool isUint32(const QVariant& value) { return value.metaType() == QMetaType::fromType<uint>(); }
bool isString(const QVariant& value) { return value.metaType() == QMetaType::fromType<QString>(); }

}  // namespace

std::optional<Action> actionInvoked(const QList<QVariant>& arguments) {
  if (arguments.size() != 2 || !isUint32(arguments[0]) || !isString(arguments[1])) return std::nullopt;
  return Action{arguments[0].toUInt(), arguments[1].toString().toStdString()};
}

std::optional<std::uint32_t> closed(const QList<QVariant>& arguments) {
  if (arguments.isEmpty() || arguments.size() > 2 || !isUint32(arguments[0])) return std::nullopt;
  if (arguments.size() == 2 && !isUint32(arguments[1])) return std::nullopt;
  return arguments[0].toUInt();
}

}  // namespace vuro::notificationSignals
