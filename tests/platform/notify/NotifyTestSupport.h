#pragma once
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <chrono>
#include <functional>

#include "core/async/ManualExecutor.h"
#include "tests/support/Async.h"

namespace vuro::testing::notes {

// Runs Qt's events and the executor until `ready` holds; false after the deadline.
inline bool pumpUntil(ManualExecutor& executor, const std::function<bool()>& ready,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return waitUntil(ready, limit, [&] {
    QCoreApplication::processEvents();
    return executor.runUntilIdle();
  });
}

// Lets what is on its way arrive (for checks that something did NOT happen).
inline void settle(ManualExecutor& executor, std::chrono::milliseconds span = std::chrono::milliseconds(300)) {
  pumpUntil(executor, [] { return false; }, span);
}

// A connection of the test's own to the private bus.
inline QDBusConnection testBus(const QString& address, const QString& name) {
  return QDBusConnection::connectToBus(address, name);
}

}  // namespace vuro::testing::notes
