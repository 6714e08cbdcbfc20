#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/LoginItem.h"

namespace vuro {

// The freedesktop autostart entry vuro.desktop: the user's own in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart), which overrides one of the same name in the system's folders
// ($XDG_CONFIG_DIRS, /etc/xdg). Written atomically; Exec holds the executable's path alone,
// since any argument would start the command-line mode.
class LoginItemXdg final : public LoginItem {
 public:
  static constexpr const char* kFileName = "vuro.desktop";

  // The folders are the configuration folders (their autostart subfolders hold the entries).
  LoginItemXdg(std::string executable, std::filesystem::path userConfig, std::vector<std::filesystem::path> systemConfig);
  // This process's executable and the folders of the environment.
  static LoginItemXdg forThisUser();

  bool enabled() override;
  Result<void> enable() override;
  Result<void> disable() override;

  std::filesystem::path userFile() const;
  // The first system folder that holds an entry of our name.
  std::optional<std::filesystem::path> systemFile() const;

  // The Exec value for one program path, with both quoting layers of the Desktop Entry rules
  // (the argument's quoting, then the string escapes); none for a path that cannot be written
  // on one line (a line break or another control character).
  static std::optional<std::string> execValue(const std::string& program);
  // Whether an entry's text starts the program: a desktop entry of type Application (or of no
  // type) with a program, not Hidden and not switched off for GNOME; a garbled one does not.
  static bool active(const std::string& entryText);
  // The folders of the environment: $XDG_CONFIG_HOME (absolute) or ~/.config, and
  // $XDG_CONFIG_DIRS (its absolute members) or /etc/xdg.
  static std::filesystem::path userConfigFolder();
  static std::vector<std::filesystem::path> systemConfigFolders();

 private:
  std::string m_executable;
  std::filesystem::path m_userConfig;
  std::vector<std::filesystem::path> m_systemConfig;
};

}  // namespace vuro
