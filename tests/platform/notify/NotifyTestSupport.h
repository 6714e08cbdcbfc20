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
#include <thread>

#include "core/async/ManualExecutor.h"

namespace vuro::testing::notes {

// Runs Qt's events and the executor until `ready` holds; false after the deadline.
inline bool pumpUntil(ManualExecutor& executor, const std::function<bool()>& ready,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents();
    if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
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
