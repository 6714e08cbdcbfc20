#include "platform/linux/LoginItemXdg.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TempHome.h"
#include "tests/support/TextFile.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

using testing::readText;
using testing::writeText;

// The program a desktop would start from the entry, as GLib reads it.
std::string startedProgram(const fs::path& entry) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  if (!info) return "<no entry>";
  const char* line = g_app_info_get_commandline(G_APP_INFO(info));
  std::string program = "<no command>";
  int argc = 0;
  char** argv = nullptr;
  if (line && g_shell_parse_argv(line, &argc, &argv, nullptr)) {
    program = argc == 1 ? argv[0] : "<" + std::to_string(argc) + " arguments>";
    g_strfreev(argv);
  }
  g_object_unref(info);
  return program;
}

class LoginItemXdgTest : public ::testing::Test {
 protected:
  LoginItemXdg item(const std::string& program) {
    return LoginItemXdg(program, home.path() / "config", {home.path() / "none", home.path() / "system"});
  }
  fs::path userFile() { return home.path() / "config/autostart/vuro.desktop"; }
  fs::path systemFile() { return home.path() / "system/autostart/vuro.desktop"; }

  testing::TempHome home;
};

// Each path as it stands in the file, with both quoting layers.
TEST_F(LoginItemXdgTest, ExecHoldsThePathAloneQuotedForBothLayers) {
  struct Case {
    std::string path;
    std::string exec;
  };
  const std::vector<Case> cases = {
      {"/usr/bin/vuro", R"("/usr/bin/vuro")"},
      {"/opt/My Apps/vuro", R"("/opt/My Apps/vuro")"},
      {R"(/opt/back\slash/vuro)", R"("/opt/back\\\\slash/vuro")"},
      {"/opt/$HOME/vuro", R"("/opt/\\$HOME/vuro")"},
      {R"(/opt/"quoted"/vuro)", R"("/opt/\\"quoted\\"/vuro")"},
      {"/opt/`id`/vuro", R"("/opt/\\`id\\`/vuro")"},
      {"/opt/100%/vuro", R"("/opt/100%%/vuro")"},
      {"/opt/it's; rm -rf ~/vuro", R"("/opt/it's; rm -rf ~/vuro")"},
      {"/opt/Приложения/vuro", R"("/opt/Приложения/vuro")"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginItemXdg::execValue(c.path), c.exec) << c.path;
  for (const char* refused : {"/opt/line\nbreak/vuro", "/opt/carriage\rreturn/vuro", "/opt/tab\there/vuro"})
    EXPECT_EQ(LoginItemXdg::execValue(refused), std::nullopt) << refused;
}

// What a desktop starts from the written entry is exactly the path (GLib reads the file and
// wants the program to exist; to it a "%" is a field code, so those paths are in the table).
TEST_F(LoginItemXdgTest, TheDesktopStartsExactlyThePath) {
  for (const std::string folder : {"plain", "My Apps", R"(back\slash)", "$HOME", R"("q")", "`id`", "it's; rm -rf ~"}) {
    const std::string path = (home.path() / folder / "vuro").string();
    writeText(path, "#!/bin/sh\n");
    fs::permissions(path, fs::perms::owner_all);
    auto login = item(path);
    ASSERT_TRUE(login.enable()) << path;
    EXPECT_EQ(startedProgram(userFile()), path);
    EXPECT_TRUE(login.enabled());
  }
}

TEST_F(LoginItemXdgTest, APathWithALineBreakIsRefusedAndNothingIsWritten) {
  auto login = item("/opt/line\nbreak/vuro");
  auto enabled = login.enable();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.failure().description().find("line break"), std::string::npos);
  EXPECT_FALSE(fs::exists(userFile()));
  EXPECT_FALSE(login.enabled());
}

TEST_F(LoginItemXdgTest, TurningOffRemovesTheEntryOrHidesTheSystemsOne) {
  auto login = item("/usr/bin/vuro");
  ASSERT_TRUE(login.enable());
  const std::string written = readText(userFile());
  EXPECT_EQ(written,
            "[Desktop Entry]\nType=Application\nName=Vuro\nExec=\"/usr/bin/vuro\"\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  ASSERT_TRUE(login.disable());
  EXPECT_FALSE(fs::exists(userFile()));
  EXPECT_FALSE(login.enabled());
  EXPECT_TRUE(login.disable());  // nothing to remove is no failure

  // A system-wide entry of the same name starts Vuro until the user's own hides it.
  writeText(systemFile(), "[Desktop Entry]\nType=Application\nName=Vuro\nExec=vuro\n");
  EXPECT_TRUE(login.enabled());
  ASSERT_TRUE(login.disable());
  EXPECT_NE(readText(userFile()).find("Hidden=true\n"), std::string::npos);
  EXPECT_FALSE(login.enabled());
  EXPECT_TRUE(fs::exists(systemFile()));
  ASSERT_TRUE(login.enable());
  EXPECT_TRUE(login.enabled());
}

TEST_F(LoginItemXdgTest, TheStatusHonoursHiddenAndTheGnomeSwitch) {
  struct Case {
    const char* text;
    bool active;
  };
  const std::vector<Case> cases = {
      {"[Desktop Entry]\nExec=vuro\n", true},
      {"[Desktop Entry]\nExec=vuro\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=vuro\nHidden = true\n", false},
      {"[Desktop Entry]\nExec=vuro\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=vuro\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=vuro\nX-GNOME-Autostart-enabled=true\n", true},
      {"# Hidden=true\n[Desktop Entry]\nExec=vuro\n", true},
      {"[Desktop Entry]\nExec=vuro\n[Desktop Action off]\nHidden=true\n", true},
      {"[Desktop Entry]\r\nExec=vuro\r\nHidden=true\r\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoginItemXdg::active(c.text), c.active) << c.text;
    writeText(userFile(), c.text);
    EXPECT_EQ(item("/usr/bin/vuro").enabled(), c.active) << c.text;
  }
}

// Only a desktop entry that would start a program reads as on: anything else a desktop would
// refuse or ignore (and so never start Vuro from) reads as off.
TEST_F(LoginItemXdgTest, AnEntryThatIsNotADesktopEntryOfOursReadsAsOff) {
  const std::vector<std::string> garbled = {
      "",
      "\n\n",
      "garbage",
      "Exec=vuro\n",
      "[Desktop Entry\nExec=vuro\n",
      "Exec=vuro\n[Desktop Entry]\n",
      "[Other]\nExec=vuro\n[Desktop Entry]\nExec=vuro\n",
      "[Desktop Entry]\n",
      "[Desktop Entry]\nExec=\n",
      "[Desktop Entry]\nExec=vuro\nthis line is no entry\n",
      "[Desktop Entry]\nType=Link\nURL=https://example.com\nExec=vuro\n",
      "[Desktop Entry]\nExec=vuro\n[Desktop Entry]\nExec=vuro\n",
      std::string("[Desktop Entry]\nExec=vuro\0\n", 27),
      "[Desktop Entry]\nExec=vuro \xff\xfe\n",
      "\x89PNG\r\n\x1a\n",
  };
  for (const auto& text : garbled) {
    EXPECT_FALSE(LoginItemXdg::active(text)) << text;
    writeText(userFile(), text);
    EXPECT_FALSE(item("/usr/bin/vuro").enabled()) << text;
  }
  // Turning it on writes a sound entry in its place.
  auto login = item("/usr/bin/vuro");
  ASSERT_TRUE(login.enable());
  EXPECT_TRUE(login.enabled());
}

TEST_F(LoginItemXdgTest, TheFoldersComeFromTheEnvironment) {
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  setenv("XDG_CONFIG_DIRS", "relative:/etc/one::/etc/two", 1);
  EXPECT_EQ(LoginItemXdg::userConfigFolder(), fs::path("/x/config"));
  EXPECT_EQ(LoginItemXdg::systemConfigFolders(), (std::vector<fs::path>{"/etc/one", "/etc/two"}));
  setenv("XDG_CONFIG_HOME", "relative", 1);
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(LoginItemXdg::userConfigFolder(), home.path() / ".config");
  EXPECT_EQ(LoginItemXdg::systemConfigFolders(), (std::vector<fs::path>{"/etc/xdg"}));
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vuro
