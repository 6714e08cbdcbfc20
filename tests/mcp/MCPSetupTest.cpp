#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/Files.h"
#include "core/VuroError.h"
#include "mcp/MCPSetup.h"
#include "tests/support/TempHome.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;
using Kind = MCPSetup::State::Kind;

const std::string kNotJson = "Claude Desktop's claude_desktop_config.json is not valid JSON, so Vuro left it alone";

class Registration : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(file().parent_path()); }
  static fs::path file() { return MCPSetup::claudeDesktopFile(); }
  static void put(const std::string& text) { ASSERT_TRUE(files::writeAtomically(file(), text)); }
  static std::string contents(const fs::path& path = file()) { return *files::readAll(path); }
  static fs::perms mode(const fs::path& path) { return fs::status(path).permissions(); }
  static std::string quoted(const std::string& s) { return Json(s).dump(); }

  testing::TempHome m_home;
};

TEST_F(Registration, FileLivesInTheUsersConfigFolder) {
  EXPECT_EQ(file(), m_home.path() / ".config/Claude/claude_desktop_config.json");
  EXPECT_TRUE(fs::path(MCPSetup::command()).is_absolute());
  EXPECT_TRUE(fs::equivalent(MCPSetup::command(), "/proc/self/exe"));
}

TEST_F(Registration, AddingCreatesTheFileAndItsFolders) {
  fs::remove_all(m_home.path() / ".config");
  EXPECT_EQ(MCPSetup::claudeDesktopState(), (MCPSetup::State{Kind::absent, ""}));
  ASSERT_TRUE(MCPSetup::addToClaudeDesktop());
  EXPECT_EQ(contents(), "{\n  \"mcpServers\": {\n    \"vuro\": {\n      \"args\": [\n        \"--mcp\"\n      ],\n"
                        "      \"command\": " + quoted(MCPSetup::command()) + "\n    }\n  }\n}");
  EXPECT_EQ(MCPSetup::claudeDesktopState(), (MCPSetup::State{Kind::added, ""}));
  // A new file gets the default permissions of a new file of this process.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(mode(file())), 0666 & ~mask);
}

TEST_F(Registration, StatesOfTheEntry) {
  const std::string self = quoted(MCPSetup::command());
  struct Case {
    std::string file;
    MCPSetup::State state;
  };
  const Case cases[] = {
      {"{}", {Kind::absent, ""}},
      {R"({"mcpServers": {}})", {Kind::absent, ""}},
      {R"({"mcpServers": {"vuro": "text"}})", {Kind::absent, ""}},
      {R"({"mcpServers": {"Vuro": {"command": )" + self + R"(, "args": ["--mcp"]}}})", {Kind::absent, ""}},
      {R"({"mcpServers": {"vuro": {"command": "/opt/other/vuro", "args": ["--mcp"]}}})", {Kind::otherCopy, "/opt/other/vuro"}},
      {R"({"mcpServers": {"vuro": {"args": ["--mcp"]}}})", {Kind::otherCopy, ""}},
      {R"({"mcpServers": {"vuro": {"command": 5, "args": ["--mcp"]}}})", {Kind::otherCopy, ""}},
      {R"({"mcpServers": {"vuro": {"command": )" + self + R"(, "args": ["--mcp", "--x"]}}})", {Kind::otherCopy, MCPSetup::command()}},
      {R"({"mcpServers": {"vuro": {"command": )" + self + R"(}}})", {Kind::otherCopy, MCPSetup::command()}},
      {R"({"mcpServers": {"vuro": {"command": )" + self + R"(, "args": "--mcp"}}})", {Kind::otherCopy, MCPSetup::command()}},
      {R"({"mcpServers": {"vuro": {"command": )" + self + R"(, "args": ["--mcp"], "env": {"A": "1"}}}})", {Kind::added, ""}},
      {"", {Kind::unreadable, kNotJson}},
      {"[1, 2]", {Kind::unreadable, kNotJson}},
      {"\"text\"", {Kind::unreadable, kNotJson}},
      {"{\"mcpServers\": ", {Kind::unreadable, kNotJson}},
      {R"({"mcpServers": ["vuro"]})", {Kind::unreadable, kNotJson}},
      {R"({"mcpServers": null})", {Kind::unreadable, kNotJson}},
  };
  for (const auto& c : cases) {
    put(c.file);
    EXPECT_EQ(MCPSetup::claudeDesktopState(), c.state) << c.file;
    auto added = MCPSetup::addToClaudeDesktop();
    if (c.state.kind == Kind::unreadable) {
      // A file we cannot understand is never rewritten.
      ASSERT_FALSE(added);
      EXPECT_EQ(added.failure(), Failure(VuroError::claudeDesktopConfig()));
      EXPECT_EQ(contents(), c.file);
    } else {
      ASSERT_TRUE(added) << added.failure().description();
      EXPECT_EQ(MCPSetup::claudeDesktopState(), (MCPSetup::State{Kind::added, ""})) << c.file;
    }
  }
}

TEST_F(Registration, AddingKeepsEverythingElse) {
  put(R"({"zeta": {"b": 2, "a": [1, 2.5, null]}, "mcpServers": {"other": {"command": "/usr/bin/other",
        "env": {"API_KEY": "secret/key"}}, "vuro": {"command": "/old"}, "alpha": {"url": "http://x/y"}},
        "globalShortcut": "Ctrl+Space"})");
  fs::permissions(file(), fs::perms(0640));
  ASSERT_TRUE(MCPSetup::addToClaudeDesktop());
  Json root = Json::parse(contents());
  EXPECT_EQ(root, Json::parse(R"({"zeta": {"b": 2, "a": [1, 2.5, null]}, "globalShortcut": "Ctrl+Space",
        "mcpServers": {"other": {"command": "/usr/bin/other", "env": {"API_KEY": "secret/key"}},
        "alpha": {"url": "http://x/y"}, "vuro": {"command": )" + quoted(MCPSetup::command()) + R"(, "args": ["--mcp"]}}})"));
  const std::string text = contents();
  EXPECT_LT(text.find("\"globalShortcut\""), text.find("\"mcpServers\""));
  EXPECT_LT(text.find("\"alpha\""), text.find("\"other\""));
  EXPECT_NE(text.find("\"secret/key\""), std::string::npos);  // slashes unescaped
  EXPECT_EQ(static_cast<unsigned>(mode(file())), 0640u);
}

TEST_F(Registration, AFileNestedAsDeeplyAsTheReaderAllowsIsRegisteredInto) {
  // The top object and 511 arrays: the deepest file the reader takes must be written back whole.
  const std::string deep = std::string(511, '[') + "\"keep\"" + std::string(511, ']');
  put("{\"deep\": " + deep + "}");
  ASSERT_TRUE(MCPSetup::addToClaudeDesktop());
  Json root = Json::parse(contents());
  EXPECT_EQ(root["deep"], Json::parse(deep));
  EXPECT_EQ(MCPSetup::claudeDesktopState(), (MCPSetup::State{Kind::added, ""}));
  // One more level is not read, so nothing is written.
  const std::string tooDeep = "{\"deep\": [" + deep + "]}";
  put(tooDeep);
  EXPECT_FALSE(MCPSetup::addToClaudeDesktop());
  EXPECT_EQ(contents(), tooDeep);
}

TEST_F(Registration, KeepsPermissionsAndFollowsLinks) {
  for (unsigned bits : {0600u, 0644u, 0400u}) {
    put("{}");
    fs::permissions(file(), fs::perms(bits));
    ASSERT_TRUE(MCPSetup::addToClaudeDesktop());
    EXPECT_EQ(static_cast<unsigned>(mode(file())), bits);
  }
  // The user keeps the real file elsewhere; the link must survive.
  fs::remove(file());
  fs::path real = m_home.path() / "dotfiles" / "claude.json";
  fs::create_directories(real.parent_path());
  ASSERT_TRUE(files::writeAtomically(real, R"({"mcpServers": {"other": {"command": "x"}}})"));
  fs::permissions(real, fs::perms(0600));
  fs::create_symlink("../../dotfiles/claude.json", file());
  ASSERT_TRUE(MCPSetup::addToClaudeDesktop());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
  EXPECT_EQ(Json::parse(contents(real))["mcpServers"].size(), 2u);
  EXPECT_EQ(static_cast<unsigned>(mode(real)), 0600u);
  EXPECT_EQ(MCPSetup::claudeDesktopState(), (MCPSetup::State{Kind::added, ""}));
  // A link whose target is not there yet: the target is created, the link kept.
  fs::remove(real);
  EXPECT_EQ(MCPSetup::claudeDesktopState(), (MCPSetup::State{Kind::absent, ""}));
  ASSERT_TRUE(MCPSetup::addToClaudeDesktop());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
  EXPECT_EQ(Json::parse(contents(real))["mcpServers"].size(), 1u);
}

TEST_F(Registration, ReadErrorsAreUnreadableAndLeaveThingsAlone) {
  fs::create_directory(file());
  auto state = MCPSetup::claudeDesktopState();
  EXPECT_EQ(state.kind, Kind::unreadable);
  EXPECT_NE(state.text.find("claude_desktop_config.json"), std::string::npos) << state.text;
  EXPECT_FALSE(MCPSetup::addToClaudeDesktop());
  fs::remove(file());
  // A FIFO in its place must not hang the settings page.
  ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(MCPSetup::claudeDesktopState().kind, Kind::unreadable);
  EXPECT_FALSE(MCPSetup::addToClaudeDesktop());
  EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(Registration, SnippetForOtherApps) {
  EXPECT_EQ(MCPSetup::otherAppsJSON(),
            "{\"mcpServers\":{\"vuro\":{\"args\":[\"--mcp\"],\"command\":" + quoted(MCPSetup::command()) + "}}}");
}

}  // namespace
}  // namespace vuro
