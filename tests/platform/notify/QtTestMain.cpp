#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

// D-Bus answers arrive through Qt's event loop: every test here runs inside an application.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
