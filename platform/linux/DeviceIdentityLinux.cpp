#include "platform/linux/DeviceIdentityLinux.h"

#include <unistd.h>

#include <cctype>
#include <string_view>

#include "core/Files.h"
#include "core/Unicode.h"

namespace vuro {

DeviceIdentityLinux::DeviceIdentityLinux(std::filesystem::path machineIdFile, std::filesystem::path machineInfoFile)
    : m_machineIdFile(std::move(machineIdFile)), m_machineInfoFile(std::move(machineInfoFile)) {}

std::string DeviceIdentityLinux::platformUUID() const {
  auto content = files::readRegularFile(m_machineIdFile, 4096);
  if (!content) return "unknown";
  std::string hex;
  for (char c : *content) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    else if (c != '\n') return "unknown";
  }
  if (hex.size() != 32) return "unknown";
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string DeviceIdentityLinux::deviceName() const {
  // The name people gave the computer (systemd's pretty host name), else the host name.
  if (auto info = files::readRegularFile(m_machineInfoFile, 1 << 16)) {
    std::string_view text = *info;
    while (!text.empty()) {
      auto end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      if (line.rfind("PRETTY_HOSTNAME=", 0) != 0) continue;
      std::string value(line.substr(16));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      value = unicode::withoutControls(unicode::repaired(value));
      if (!unicode::isBlankText(value)) return value;
    }
  }
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
  return "Linux";
}

}  // namespace vuro
