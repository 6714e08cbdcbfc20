#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/TempHome.h"

namespace vuro::testing {
namespace {

TEST(SingleInstance, ASecondLaunchHandsActivateToTheFirst) {
  TempHome home;
  auto socket = SingleInstance::socketPath(home.path(), ":0");
  EXPECT_EQ(socket.filename(), "instance-_0");
  SingleInstance first;
  ASSERT_EQ(first.claim(socket).value(), SingleInstance::Claim::first);
  ASSERT_GE(first.fd(), 0);
  SingleInstance second;
  ASSERT_EQ(second.claim(socket).value(), SingleInstance::Claim::handedOver);
  EXPECT_LT(second.fd(), 0);
  int activations = 0;
  first.acceptPending([&] { ++activations; });
  EXPECT_EQ(activations, 1);
}

TEST(SingleInstance, OnlyTheWordActivateActivates) {
  TempHome home;
  auto socket = SingleInstance::socketPath(home.path(), ":1");
  SingleInstance first;
  ASSERT_EQ(first.claim(socket).value(), SingleInstance::Claim::first);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::send(fd, "quit\n", 5, 0), 5);
  ::close(fd);
  int activations = 0;
  first.acceptPending([&] { ++activations; });
  EXPECT_EQ(activations, 0);
}

TEST(SingleInstance, ALaunchAfterTheFirstEndedIsTheFirstAgain) {
  TempHome home;
  auto socket = SingleInstance::socketPath(home.path(), ":0");
  {
    SingleInstance first;
    ASSERT_EQ(first.claim(socket).value(), SingleInstance::Claim::first);
  }
  SingleInstance again;
  EXPECT_EQ(again.claim(socket).value(), SingleInstance::Claim::first);
}

}  // namespace
}  // namespace vuro::testing
