#pragma once
#include <filesystem>
#include <string>

#include "core/Json.h"
#include "core/Result.h"

namespace vuro {

// This executable's entry as the notes server in Claude Desktop's configuration file.
class MCPSetup {
 public:
  MCPSetup() = delete;

  struct State {
    enum class Kind { otherCopy, unreadable, absent, added };
    Kind kind = Kind::absent;
    std::string text;  // otherCopy: the command found; unreadable: why
    bool operator==(const State&) const = default;
  };

  // ~/.config/Claude/claude_desktop_config.json
  static std::filesystem::path claudeDesktopFile();
  // The absolute path of the running executable.
  static std::string command();
  // {"command": command(), "args": ["--mcp"]}
  static Json entry();
  // Never fails: read errors become unreadable.
  static State claudeDesktopState();
  // Adds or replaces the entry, keeping everything else of the file.
  static Result<void> addToClaudeDesktop();
  // The snippet for other MCP clients, on one line.
  static std::string otherAppsJSON();

  struct Contents {
    Json root;
    Json servers;
  };
  static Result<Contents> read();
};

}  // namespace vuro
