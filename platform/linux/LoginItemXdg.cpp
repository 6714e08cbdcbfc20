#include "platform/linux/LoginItemXdg.h"

#include <cstdlib>
#include <map>
#include <set>
#include <system_error>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Unicode.h"

namespace vuro {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The [Desktop Entry] group's keys as a desktop reads them; none for a text that is no desktop
// entry: not UTF-8, a line that is neither a group, a key nor a comment, anything but comments
// before the group, or a group that comes twice. A key given twice keeps its last value.
std::optional<std::map<std::string, std::string>> entryKeys(const std::string& text) {
  if (!unicode::isValidUtf8(text) || text.find('\0') != std::string::npos) return std::nullopt;
  std::map<std::string, std::string> keys;
  std::set<std::string> groups;
  bool inEntry = false;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || !groups.insert(line).second) return std::nullopt;
      if (groups.size() == 1 && line != "[Desktop Entry]") return std::nullopt;
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (groups.empty()) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    if (inEntry) keys[trimmed(std::string_view(line).substr(0, equals))] = trimmed(std::string_view(line).substr(equals + 1));
  }
  if (groups.empty()) return std::nullopt;
  return keys;
}

Result<void> writeEntry(const fs::path& file, const std::string& text) {
  if (auto made = files::createFolders(file.parent_path(), fs::perms::owner_all); !made) return made;
  return files::writeAtomically(file, text);
}

std::string header() { return "[Desktop Entry]\nType=Application\nName=Vuro\n"; }

}  // namespace

LoginItemXdg::LoginItemXdg(std::string executable, fs::path userConfig, std::vector<fs::path> systemConfig)
    : m_executable(std::move(executable)), m_userConfig(std::move(userConfig)), m_systemConfig(std::move(systemConfig)) {}

LoginItemXdg LoginItemXdg::forThisUser() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return LoginItemXdg(ec ? std::string() : exe.string(), userConfigFolder(), systemConfigFolders());
}

fs::path LoginItemXdg::userConfigFolder() {
  if (const char* env = std::getenv("XDG_CONFIG_HOME"); env && env[0] == '/') return env;
  return paths::home() / ".config";
}

std::vector<fs::path> LoginItemXdg::systemConfigFolders() {
  std::vector<fs::path> folders;
  const char* env = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = env ? env : "";
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    auto member = list.substr(start, end - start);
    if (!member.empty() && member[0] == '/') folders.emplace_back(member);
    start = end + 1;
  }
  if (folders.empty()) folders.emplace_back("/etc/xdg");
  return folders;
}

fs::path LoginItemXdg::userFile() const { return m_userConfig / "autostart" / kFileName; }

std::optional<fs::path> LoginItemXdg::systemFile() const {
  for (const auto& folder : m_systemConfig) {
    std::error_code ec;
    fs::path file = folder / "autostart" / kFileName;
    if (fs::exists(file, ec)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> LoginItemXdg::execValue(const std::string& program) {
  // The argument's quoting: inside double quotes a backslash keeps its meaning only before
  // one of these four; "%" would start a field code.
  std::string quoted = "\"";
  for (char c : program) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The string escapes of every value: each backslash is written twice.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool LoginItemXdg::active(const std::string& entryText) {
  auto keys = entryKeys(entryText);
  if (!keys) return false;
  auto value = [&](const char* key) -> std::string {
    auto found = keys->find(key);
    return found == keys->end() ? std::string() : found->second;
  };
  // An entry of another type, or one without a program, starts nothing.
  if (keys->count("Type") && value("Type") != "Application") return false;
  if (value("Exec").empty()) return false;
  if (value("Hidden") == "true") return false;
  if (value("X-GNOME-Autostart-enabled") == "false") return false;
  return true;
}

bool LoginItemXdg::enabled() {
  std::error_code ec;
  fs::path file = userFile();
  if (!fs::exists(file, ec)) {
    auto system = systemFile();
    if (!system) return false;
    file = *system;
  }
  auto text = files::readRegularFile(file, kMaxEntryBytes);
  return text && active(*text);
}

Result<void> LoginItemXdg::enable() {
  if (m_executable.empty()) return Failure::system("Vuro cannot open at login: the path of its program is unknown.");
  auto exec = execValue(m_executable);
  if (!exec)
    return Failure::system(
        "Vuro cannot open at login: the path of its program holds a line break or another control character. "
        "Move Vuro to another folder and try again.");
  return writeEntry(userFile(), header() + "Exec=" + *exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

Result<void> LoginItemXdg::disable() {
  // A system-wide entry of the same name starts the program unless ours hides it.
  if (systemFile()) return writeEntry(userFile(), header() + "Hidden=true\n");
  std::error_code ec;
  fs::remove(userFile(), ec);
  if (ec) return Failure::system("Cannot remove " + userFile().string() + ": " + ec.message());
  return {};
}

}  // namespace vuro
