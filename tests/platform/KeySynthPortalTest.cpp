// The portal paste against a stand-in RemoteDesktop portal on a private bus of the test's.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/linux/KeySynthPortal.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextFile.h"

namespace vuro {
namespace {

// The private bus and the stand-in portal on it, for the whole suite.
struct PortalBus {
  std::string address;
  pid_t bus = -1;
  pid_t portal = -1;
  GDBusConnection* control = nullptr;
  std::string why;

  PortalBus() {
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    char line[512];
    if (out && std::fgets(line, sizeof line, out)) address = std::string(line, std::strcspn(line, "\n"));
    if (out && std::fgets(line, sizeof line, out)) bus = std::atoi(line);
    if (out) ::pclose(out);
    if (address.empty()) {
      why = "no private bus (dbus-daemon)";
      return;
    }
    int ready[2];
    if (::pipe(ready) != 0) return;
    portal = ::fork();
    if (portal == 0) {
      ::dup2(ready[1], 1);
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
      ::execl("/usr/bin/python3", "python3", VURO_STANDIN_PORTAL, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    char said[16] = {};
    ssize_t n = ::read(ready[0], said, sizeof said - 1);
    ::close(ready[0]);
    if (n <= 0 || std::string(said).rfind("ready", 0) != 0) {
      why = "the stand-in portal did not start";
      return;
    }
    control = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!control) why = "the test cannot reach its bus";
  }
  ~PortalBus() {
    if (control) g_object_unref(control);
    for (pid_t pid : {portal, bus}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  GVariant* ask(const char* method, GVariant* args = nullptr) {
    return g_dbus_connection_call_sync(control, "org.vuro.StandIn", "/standin", "org.vuro.StandIn", method, args,
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  }
  void tell(const char* method, GVariant* args = nullptr) {
    if (GVariant* reply = ask(method, args)) g_variant_unref(reply);
  }
  std::vector<std::pair<int, unsigned>> keys() {
    std::vector<std::pair<int, unsigned>> out;
    GVariant* reply = ask("Keys");
    if (!reply) return out;
    GVariantIter* it = nullptr;
    g_variant_get(reply, "(a(iu))", &it);
    gint32 code;
    guint32 state;
    while (g_variant_iter_next(it, "(iu)", &code, &state)) out.emplace_back(code, state);
    g_variant_iter_free(it);
    g_variant_unref(reply);
    return out;
  }
  // Sessions created, consent dialogs shown, restore tokens taken.
  std::tuple<int, int, int> counts() {
    gint32 a = -1, b = -1, c = -1;
    if (GVariant* reply = ask("Counts")) {
      g_variant_get(reply, "((iii))", &a, &b, &c);
      g_variant_unref(reply);
    }
    return {a, b, c};
  }
};

PortalBus* bus = nullptr;

class KeySynthPortalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bus = new PortalBus; }
  static void TearDownTestSuite() {
    delete bus;
    bus = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(bus->control) << bus->why;
    bus->tell("Reset", g_variant_new("(s)", "allow"));
  }

  testing::TempHome home;
  std::filesystem::path tokenFile = home.path() / "Library/Application Support/Vuro/portal-token";
};

const std::vector<std::pair<int, unsigned>> kCtrlV{{KEY_LEFTCTRL, 1}, {KEY_V, 1}, {KEY_V, 0}, {KEY_LEFTCTRL, 0}};

TEST_F(KeySynthPortalTest, TheFirstPasteAsksOnceAndKeepsTheTokenPrivate) {
  {
    KeySynthPortal portal(tokenFile, bus->address, std::chrono::seconds(2));
    ASSERT_TRUE(portal.pressPaste().ok());
    ASSERT_TRUE(portal.pressPaste().ok());
  }
  auto twice = kCtrlV;
  twice.insert(twice.end(), kCtrlV.begin(), kCtrlV.end());
  EXPECT_EQ(bus->keys(), twice);
  EXPECT_EQ(bus->counts(), std::make_tuple(1, 1, 0));
  EXPECT_EQ(testing::readText(tokenFile), "token-1");
  struct stat st;
  ASSERT_EQ(::stat(tokenFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KeySynthPortalTest, ALaterRunStartsWithTheTokenWithoutAsking) {
  {
    KeySynthPortal first(tokenFile, bus->address, std::chrono::seconds(2));
    ASSERT_TRUE(first.pressPaste().ok());
  }
  KeySynthPortal second(tokenFile, bus->address, std::chrono::seconds(2));
  ASSERT_TRUE(second.pressPaste().ok());
  EXPECT_EQ(bus->counts(), std::make_tuple(2, 1, 1));
  // The portal hands out a new token each time: the newest is kept.
  EXPECT_EQ(testing::readText(tokenFile), "token-2");
}

TEST_F(KeySynthPortalTest, ARefusalHoldsForTheRun) {
  bus->tell("Reset", g_variant_new("(s)", "deny"));
  KeySynthPortal portal(tokenFile, bus->address, std::chrono::seconds(2));
  auto pressed = portal.pressPaste();
  ASSERT_FALSE(pressed.ok());
  EXPECT_NE(pressed.failure().description().find("did not allow"), std::string::npos);
  EXPECT_FALSE(portal.pressPaste().ok());
  EXPECT_TRUE(bus->keys().empty());
  EXPECT_EQ(bus->counts(), std::make_tuple(1, 1, 0));
  EXPECT_FALSE(std::filesystem::exists(tokenFile));
}

TEST_F(KeySynthPortalTest, AnAnswerThatComesAfterTheWaitIsTakenUpByTheNextPaste) {
  bus->tell("Reset", g_variant_new("(s)", "hold"));
  KeySynthPortal portal(tokenFile, bus->address, std::chrono::milliseconds(100));
  auto pressed = portal.pressPaste();
  ASSERT_FALSE(pressed.ok());
  EXPECT_NE(pressed.failure().description().find("not allowed Vuro to press keys yet"), std::string::npos);
  EXPECT_TRUE(bus->keys().empty());
  bus->tell("Approve");
  ASSERT_TRUE(portal.pressPaste().ok());
  EXPECT_EQ(bus->keys(), kCtrlV);
  EXPECT_EQ(bus->counts(), std::make_tuple(1, 1, 0));
}

TEST_F(KeySynthPortalTest, ASessionTheDesktopEndedIsOpenedAgainWithTheToken) {
  KeySynthPortal portal(tokenFile, bus->address, std::chrono::seconds(2));
  ASSERT_TRUE(portal.pressPaste().ok());
  // The paste may come before or after the desktop's word that the session ended.
  bus->tell("CloseSession");
  ASSERT_TRUE(portal.pressPaste().ok());
  EXPECT_EQ(bus->counts(), std::make_tuple(2, 1, 1));
  EXPECT_EQ(bus->keys().size(), 2 * kCtrlV.size());
}

TEST_F(KeySynthPortalTest, NoPortalOnTheBusFails) {
  bus->tell("Reset", g_variant_new("(s)", "absent"));
  KeySynthPortal portal(tokenFile, bus->address, std::chrono::seconds(2));
  auto pressed = portal.pressPaste();
  ASSERT_FALSE(pressed.ok());
  EXPECT_NE(pressed.failure().description().find("portal"), std::string::npos);
}

}  // namespace
}  // namespace vuro
