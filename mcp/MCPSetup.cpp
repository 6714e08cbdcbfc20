#include "mcp/MCPSetup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <system_error>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/VuroError.h"

namespace vuro {
namespace {

namespace fs = std::filesystem;

// Far above any real configuration; keeps a wrong file from being read whole.
constexpr std::size_t kMaxConfigBytes = 64u << 20;

// The file a chain of symbolic links ends at, so that the link itself stays in place.
fs::path resolveLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) break;
    fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// The mode a newly created file gets by default: 0666 less the process's umask.
std::optional<fs::perms> defaultFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      unsigned long mask = std::stoul(line.substr(6), nullptr, 8);
      return static_cast<fs::perms>(0666u & ~mask & 0777u);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

fs::path MCPSetup::claudeDesktopFile() { return paths::home() / ".config" / "Claude" / "claude_desktop_config.json"; }

std::string MCPSetup::command() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) return exe.string();
  // Without /proc/self/exe: the first argument as the process received it.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(cmdline, first, '\0');
  return first;
}

Json MCPSetup::entry() { return Json{{"command", command()}, {"args", Json::array({"--mcp"})}}; }

Result<MCPSetup::Contents> MCPSetup::read() {
  const fs::path file = claudeDesktopFile();
  std::error_code ec;
  bool exists = fs::exists(file, ec);
  if (ec) return Failure::system("Cannot read " + file.string() + ": " + ec.message());
  if (!exists) return Contents{Json::object(), Json::object()};
  auto bytes = files::readRegularFile(file, kMaxConfigBytes);
  if (!bytes) return bytes.failure();
  auto parsed = json::parse(*bytes);
  if (!parsed || !parsed->is_object()) return VuroError::claudeDesktopConfig();
  Contents c{std::move(*parsed), Json::object()};
  if (auto it = c.root.find("mcpServers"); it != c.root.end()) {
    if (!it->is_object()) return VuroError::claudeDesktopConfig();
    c.servers = *it;
  }
  return c;
}

MCPSetup::State MCPSetup::claudeDesktopState() {
  auto contents = read();
  if (!contents) return {State::Kind::unreadable, contents.failure().description()};
  const Json& servers = contents->servers;
  auto it = servers.find("vuro");
  if (it == servers.end() || !it->is_object()) return {State::Kind::absent, {}};
  auto c = it->find("command");
  const std::string found = c != it->end() && c->is_string() ? c->get<std::string>() : std::string();
  if (found != command()) return {State::Kind::otherCopy, found};
  auto args = it->find("args");
  if (args != it->end() && *args == Json::array({"--mcp"})) return {State::Kind::added, {}};
  return {State::Kind::otherCopy, found};
}

Result<void> MCPSetup::addToClaudeDesktop() {
  auto contents = read();
  if (!contents) return contents.failure();
  contents->servers["vuro"] = entry();
  contents->root["mcpServers"] = std::move(contents->servers);
  auto text = json::write(contents->root, {.pretty = true});
  if (!text) return text.failure();

  const fs::path target = resolveLinks(claudeDesktopFile());
  // The file often holds other servers' keys: it never becomes readable by more people than before.
  std::optional<fs::perms> mode;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = static_cast<fs::perms>(st.st_mode & 07777);
  if (auto r = files::createFolders(target.parent_path(), fs::perms::owner_all); !r) return r;
  if (auto r = files::writeAtomically(target, *text); !r) return r;
  if (!mode) mode = defaultFileMode();
  if (mode) return files::setMode(target, *mode);
  return {};
}

std::string MCPSetup::otherAppsJSON() {
  auto text = json::write(Json{{"mcpServers", {{"vuro", entry()}}}});
  return text ? std::move(*text) : std::string();
}

}  // namespace vuro
