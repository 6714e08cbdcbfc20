#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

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

// Every display name gives a socket path that fits an address, one per display.
TEST(SingleInstance, EveryDisplayNameGivesAnAddressOfItsOwn) {
  TempHome home;
  std::string deep = "/run/user/1000/" + std::string(150, 'd') + "/wayland-1";
  const std::string displays[] = {":0", ":1", "wayland-0", "/run/user/1000/wayland-0", "/tmp/x/wayland-0", deep};
  std::vector<std::filesystem::path> seen;
  for (const auto& display : displays) {
    auto socket = SingleInstance::socketPath(home.path(), display);
    EXPECT_LT(socket.string().size(), sizeof(sockaddr_un::sun_path)) << display;
    EXPECT_EQ(socket.parent_path(), home.path()) << display;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), socket), 0) << display;
    seen.push_back(socket);
    SingleInstance instance;
    EXPECT_EQ(instance.claim(socket).value(), SingleInstance::Claim::first) << display;
  }
  EXPECT_EQ(SingleInstance::socketPath(home.path(), "wayland-0").filename(), "instance-wayland_0");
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

// A launch of the test's own that connects and sends only what it is told to.
int connectTo(const std::filesystem::path& socket) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

bool readyToRead(int fd) {
  pollfd wait{fd, POLLIN, 0};
  return ::poll(&wait, 1, 0) == 1;
}

TEST(SingleInstance, ASilentPeerIsKeptWithoutWaitingAndCountsWhenItSpeaks) {
  TempHome home;
  auto socket = SingleInstance::socketPath(home.path(), ":2");
  SingleInstance first;
  ASSERT_EQ(first.claim(socket).value(), SingleInstance::Claim::first);
  int activations = 0;
  auto count = [&] { ++activations; };
  int silent = connectTo(socket);
  ASSERT_TRUE(readyToRead(first.fd()));
  first.acceptPending(count);
  EXPECT_EQ(activations, 0);
  EXPECT_FALSE(readyToRead(first.fd()));
  // A hand-over in two pieces: each wakes the loop, the second completes it.
  ASSERT_EQ(::send(silent, "acti", 4, 0), 4);
  ASSERT_TRUE(readyToRead(first.fd()));
  first.acceptPending(count);
  EXPECT_EQ(activations, 0);
  ASSERT_EQ(::send(silent, "vate\n", 5, 0), 5);
  ASSERT_TRUE(readyToRead(first.fd()));
  first.acceptPending(count);
  EXPECT_EQ(activations, 1);
  ::close(silent);
  first.acceptPending(count);
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(readyToRead(first.fd()));
}

TEST(SingleInstance, TooManySilentPeersLoseTheOldestAndAHandOverStillGetsThrough) {
  TempHome home;
  auto socket = SingleInstance::socketPath(home.path(), ":3");
  SingleInstance first;
  ASSERT_EQ(first.claim(socket).value(), SingleInstance::Claim::first);
  int activations = 0;
  auto count = [&] { ++activations; };
  std::vector<int> silent;
  for (std::size_t i = 0; i < SingleInstance::kMostPeers + 2; ++i) {
    silent.push_back(connectTo(socket));
    first.acceptPending(count);
  }
  // The two oldest are closed from the other side: they read the end at once.
  char byte;
  for (std::size_t i = 0; i < silent.size(); ++i) {
    pollfd wait{silent[i], POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 0) == 1 && ::recv(silent[i], &byte, 1, MSG_DONTWAIT) == 0, i < 2) << i;
  }
  SingleInstance second;
  ASSERT_EQ(second.claim(socket).value(), SingleInstance::Claim::handedOver);
  first.acceptPending(count);
  EXPECT_EQ(activations, 1);
  // A peer that sends more than a hand-over is dropped, whatever it says.
  ASSERT_EQ(::send(silent.back(), "activate activate activate activate\n", 36, 0), 36);
  first.acceptPending(count);
  EXPECT_EQ(activations, 1);
  for (int fd : silent) ::close(fd);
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
