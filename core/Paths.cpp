#include "core/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vuro::paths {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;
std::filesystem::path g_cached;

std::filesystem::path lookUpHome() {
  if (const char* env = std::getenv("HOME"); env && env[0] == '/') return env;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

}  // namespace

std::filesystem::path home() {
  std::lock_guard lock(g_mutex);
  if (!g_override.empty()) return g_override;
  if (g_cached.empty()) g_cached = lookUpHome();
  return g_cached;
}

std::filesystem::path appData() { return home() / "Library" / "Application Support" / "Vuro"; }

std::filesystem::path logFolder() { return home() / "Library" / "Logs"; }

void setHomeForTesting(const std::filesystem::path& path) {
  std::lock_guard lock(g_mutex);
  g_override = path;
}

}  // namespace vuro::paths
