#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Json.h"
#include "mcp/MCPSetup.h"
#include "tests/ui/WindowFixture.h"
#include "ui/settings/NotesServerModel.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

// What a POSIX shell makes of one word, as far as the command uses it: double quotes with
// their four backslash escapes, and the blanks that end a word outside quotes.
std::vector<std::string> shellWords(const std::string& line, bool* expands) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size() && std::string("$`\"\\").find(line[i + 1]) != std::string::npos) {
        word += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '$' || c == '`') *expands = true;
        word += c;
      }
      continue;
    }
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = true;
    } else {
      if (std::string("$`\\;&|<>()'").find(c) != std::string::npos) *expands = true;
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

TEST(NotesServerCommandTest, ThePathStaysOneWordThatRunsNothingElse) {
  for (const std::string path : {"/usr/bin/vuro", "/opt/My Apps/vuro", R"(/opt/"quoted"/vuro)", "/opt/$(id)/vuro",
                                 "/opt/`id`/vuro", R"(/opt/back\slash/vuro)", R"(/opt/trailing\)", "/opt/it's/vuro",
                                 "/opt/a;b&c|d/vuro"}) {
    const std::string command = NotesServerModel::claudeCodeCommand(path);
    bool expands = false;
    auto words = shellWords(command, &expands);
    EXPECT_FALSE(expands) << command;
    EXPECT_EQ(words, (std::vector<std::string>{"claude", "mcp", "add", "--scope", "user", "vuro", "--", path, "--mcp"}))
        << command;
  }
  EXPECT_EQ(NotesServerModel::claudeCodeCommand("/opt/My Apps/vuro"),
            "claude mcp add --scope user vuro -- \"/opt/My Apps/vuro\" --mcp");
}

TEST(NotesServerCommandTest, TheSnippetParsesForEveryPath) {
  EXPECT_EQ(NotesServerModel::otherAppsJson("/usr/bin/vuro"),
            R"({"mcpServers":{"vuro":{"args":["--mcp"],"command":"/usr/bin/vuro"}}})");
  for (const std::string& path : {std::string("/opt/caf\xC3\xA9/vuro"), std::string("/opt/\xFF\xFE/vuro"),
                                 std::string("/opt/cut\xC3"), std::string("/opt/\"q\"\\/vuro")}) {
    const std::string snippet = NotesServerModel::otherAppsJson(path);
    auto parsed = json::parse(snippet);
    ASSERT_TRUE(parsed) << snippet;
    EXPECT_EQ((*parsed)["mcpServers"]["vuro"]["args"], Json::array({"--mcp"}));
    EXPECT_TRUE((*parsed)["mcpServers"]["vuro"]["command"].is_string());
  }
  auto bad = json::parse(NotesServerModel::otherAppsJson("/opt/\xFF/vuro"));
  EXPECT_EQ((*bad)["mcpServers"]["vuro"]["command"], "/opt/\xEF\xBF\xBD/vuro");
}

class NotesServerModelTest : public testing::WindowFixture {
 protected:
  fs::path desktopFile() { return MCPSetup::claudeDesktopFile(); }
  void advance(double seconds) {
    executor.advanceBy(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
  }
};

TEST_F(NotesServerModelTest, AddingMovesTheRowFromAbsentToAdded) {
  NotesServerModel server;
  server.setWindow(&window());
  EXPECT_EQ(server.desktopState(), "absent");
  EXPECT_EQ(server.desktopStatus(), "Adds Vuro to Claude Desktop. Quit Claude Desktop and open it again afterwards.");
  EXPECT_EQ(server.desktopAction(), "Add to Claude");
  server.addToClaudeDesktop();
  EXPECT_EQ(server.desktopState(), "added");
  EXPECT_EQ(server.desktopStatus(), "Added. Quit Claude Desktop and open it again to load Vuro.");
  EXPECT_EQ(server.desktopAction(), "");
  ASSERT_TRUE(fs::exists(desktopFile()));

  // Shown again: the entry found, no longer "added now".
  NotesServerModel again;
  again.setWindow(&window());
  EXPECT_EQ(again.desktopStatus(), "Vuro is in Claude Desktop. Not listed there? Quit Claude Desktop and open it again.");
}

TEST_F(NotesServerModelTest, ShownAgainTheRowIsReadAfreshAndTheMarksStartOver) {
  NotesServerModel server;
  server.setWindow(&window());
  server.addToClaudeDesktop();
  server.copy("Copy command", "x");
  server.setShown(false);
  server.setShown(true);
  EXPECT_EQ(server.desktopStatus(), "Vuro is in Claude Desktop. Not listed there? Quit Claude Desktop and open it again.");
  EXPECT_EQ(server.copied(), "");
  EXPECT_EQ(server.pendingResets(), 0u);

  // Removed from the file while the window was hidden: seen when it is shown again.
  server.setShown(false);
  fs::remove(desktopFile());
  EXPECT_EQ(server.desktopState(), "added");
  server.setShown(true);
  EXPECT_EQ(server.desktopState(), "absent");
}

TEST_F(NotesServerModelTest, AnotherCopyOffersUpdateAndBrokenJsonOffersNothing) {
  fs::create_directories(desktopFile().parent_path());
  std::ofstream(desktopFile()) << R"({"mcpServers": {"vuro": {"command": "/old/vuro", "args": ["--mcp"]}}})";
  NotesServerModel server;
  server.setWindow(&window());
  EXPECT_EQ(server.desktopStatus(), "Claude Desktop starts another copy of Vuro: /old/vuro");
  EXPECT_EQ(server.desktopAction(), "Update");
  server.addToClaudeDesktop();
  EXPECT_EQ(server.desktopState(), "added");

  std::ofstream(desktopFile()) << "{broken";
  NotesServerModel broken;
  broken.setWindow(&window());
  EXPECT_TRUE(broken.desktopError());
  EXPECT_EQ(broken.desktopStatus(),
            "Claude Desktop's claude_desktop_config.json is not valid JSON, so Vuro left it alone");
  EXPECT_EQ(broken.desktopAction(), "");
  broken.addToClaudeDesktop();
  EXPECT_TRUE(broken.desktopError());
}

TEST_F(NotesServerModelTest, EachCopyMarksItsButtonForOneAndAHalfSeconds) {
  NotesServerModel server;
  server.setWindow(&window());
  server.copy("Copy command", server.command());
  EXPECT_EQ(copies, QStringList{server.command()});
  EXPECT_EQ(server.copied(), "Copy command");
  advance(1.0);
  server.copy("Copy command", server.command());  // a second click does not extend the mark
  advance(0.5);
  EXPECT_EQ(server.copied(), "");

  server.copy("Copy command", server.command());
  advance(0.5);
  server.copy("Copy JSON", server.otherAppsJson());
  EXPECT_EQ(server.copied(), "Copy JSON");
  advance(1.0);  // the first click's reset finds another title and changes nothing
  EXPECT_EQ(server.copied(), "Copy JSON");
  advance(0.5);
  EXPECT_EQ(server.copied(), "");
  EXPECT_EQ(server.pendingResets(), 0u);
  EXPECT_EQ(copies.last(), server.otherAppsJson());
}

}  // namespace
}  // namespace vuro
