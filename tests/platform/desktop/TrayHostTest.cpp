#include "platform/qt/TrayHostQt.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/platform/desktop/DesktopSession.h"

extern char** environ;

namespace vuro {
namespace {

using namespace std::chrono_literals;

// A stand-in tray of the tests' own, running until it is stopped: it prints "ready" once it
// owns what a tray owns, and ends when its input closes.
class StandInTray {
 public:
  explicit StandInTray(const char* script) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = std::string(VURO_DESKTOP_TESTS) + "/" + script;
    char python[] = "/usr/bin/python3";
    char* argv[] = {python, path.data(), nullptr};
    if (posix_spawn(&m_pid, python, &actions, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    FILE* output = ::fdopen(out[0], "r");
    char line[64] = {};
    m_ready = m_pid > 0 && output && std::fgets(line, sizeof line, output) && std::string(line) == "ready\n";
    if (output) std::fclose(output);
  }
  ~StandInTray() { stop(); }
  bool ready() const { return m_ready; }
  void stop() {
    if (m_in >= 0) ::close(m_in);
    m_in = -1;
    if (m_pid > 0) {
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  bool m_ready = false;
};

class TrayHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testing::desktopReady() || QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "vuro_desktop_tests";
    static char* argv[] = {name, nullptr};
    s_app = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete s_app;
    s_app = nullptr;
  }
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(testing::desktopReady(&why)) << why;
  }
  static bool becomes(TrayHostQt& host, bool present) {
    return testing::waitUntil([&] { return host.present.get() == present; }, 5s, [] { QCoreApplication::processEvents(); });
  }

  static inline QCoreApplication* s_app = nullptr;
};

TEST_F(TrayHostTest, FollowsAStatusNotifierWatcherThatComesGoesAndComesBack) {
  TrayHostQt host;
  EXPECT_FALSE(host.present.get());
  int changes = 0;
  Subscription counting = host.present.subscribeChanges([&](bool) { ++changes; });
  {
    StandInTray watcher("tray-host.py");
    ASSERT_TRUE(watcher.ready());
    ASSERT_TRUE(becomes(host, true));
    EXPECT_TRUE(host.statusNotifierHost());
    EXPECT_FALSE(host.xembedTray());
  }
  ASSERT_TRUE(becomes(host, false));
  StandInTray again("tray-host.py");
  ASSERT_TRUE(again.ready());
  ASSERT_TRUE(becomes(host, true));
  EXPECT_EQ(changes, 3);
}

TEST_F(TrayHostTest, AWatcherAlreadyThereIsPresentFromTheStart) {
  StandInTray watcher("tray-host.py");
  ASSERT_TRUE(watcher.ready());
  TrayHostQt host;
  EXPECT_TRUE(host.present.get());
}

TEST_F(TrayHostTest, FollowsAnXEmbedTrayOnTheDisplay) {
  TrayHostQt host;
  EXPECT_FALSE(host.present.get());
  {
    StandInTray tray("xembed-tray.py");
    ASSERT_TRUE(tray.ready());
    ASSERT_TRUE(becomes(host, true));
    EXPECT_TRUE(host.xembedTray());
    EXPECT_FALSE(host.statusNotifierHost());
    // Known from the start by a watch made while the tray runs.
    TrayHostQt later;
    EXPECT_TRUE(later.present.get());
  }
  ASSERT_TRUE(becomes(host, false));
}

TEST_F(TrayHostTest, EitherKindIsAHostAndOneGoingLeavesTheOther) {
  TrayHostQt host;
  StandInTray tray("xembed-tray.py");
  ASSERT_TRUE(tray.ready());
  {
    StandInTray watcher("tray-host.py");
    ASSERT_TRUE(watcher.ready());
    ASSERT_TRUE(testing::waitUntil([&] { return host.statusNotifierHost() && host.xembedTray(); }, 5s,
                                   [] { QCoreApplication::processEvents(); }));
  }
  ASSERT_TRUE(testing::waitUntil([&] { return !host.statusNotifierHost(); }, 5s, [] { QCoreApplication::processEvents(); }));
  EXPECT_TRUE(host.present.get());
  tray.stop();
  EXPECT_TRUE(becomes(host, false));
}

}  // namespace
}  // namespace vuro
