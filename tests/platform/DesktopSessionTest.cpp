// Which backends the session gets: told by the session type, else by a compositor's socket.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/LinuxPlatform.h"

namespace vuro {
namespace {

struct SessionCase {
  const char* type;     // XDG_SESSION_TYPE; nullptr: unset
  const char* wayland;  // WAYLAND_DISPLAY; nullptr: unset
  DesktopSession session;
};

class DesktopSessionTest : public ::testing::TestWithParam<SessionCase> {
 protected:
  static void set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
};

TEST_P(DesktopSessionTest, IsToldByTheSessionTypeElseByTheCompositorsSocket) {
  set("XDG_SESSION_TYPE", GetParam().type);
  set("WAYLAND_DISPLAY", GetParam().wayland);
  EXPECT_EQ(desktopSession(), GetParam().session);
}

INSTANTIATE_TEST_SUITE_P(Sessions, DesktopSessionTest,
                         ::testing::Values(SessionCase{"wayland", nullptr, DesktopSession::wayland},
                                           SessionCase{"x11", nullptr, DesktopSession::x11},
                                           // An X11 session that also runs a nested compositor.
                                           SessionCase{"x11", "wayland-1", DesktopSession::x11},
                                           SessionCase{nullptr, "wayland-0", DesktopSession::wayland},
                                           SessionCase{"tty", "wayland-0", DesktopSession::wayland},
                                           SessionCase{nullptr, "", DesktopSession::x11},
                                           SessionCase{nullptr, nullptr, DesktopSession::x11}));

}  // namespace
}  // namespace vuro
