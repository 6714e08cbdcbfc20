#include "tests/support/RefusingFolder.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace vuro::testing {
namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::string g_folder;
int g_allowed = 0;
int g_refusals = 0;
std::map<DIR*, int> g_read;  // entries given out per open listing of the folder

bool isArmedFolder(DIR* dir) {
  std::string link = "/proc/self/fd/" + std::to_string(::dirfd(dir));
  char target[PATH_MAX];
  ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)) == g_folder;
}

}  // namespace

RefusingFolder::RefusingFolder(const std::filesystem::path& folder, int entries) {
  std::lock_guard lock(g_mutex);
  g_folder = std::filesystem::canonical(folder).string();
  g_allowed = entries;
  g_refusals = 0;
  g_read.clear();
  g_armed = true;
}

RefusingFolder::~RefusingFolder() {
  std::lock_guard lock(g_mutex);
  g_armed = false;
  g_read.clear();
}

int RefusingFolder::refusals() {
  std::lock_guard lock(g_mutex);
  return g_refusals;
}

}  // namespace vuro::testing

// Found before the C library's (and the sanitizers') by the dynamic linker.
extern "C" __attribute__((visibility("default"))) dirent* readdir(DIR* dir) {
  using Readdir = dirent* (*)(DIR*);
  static const auto next = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
  using namespace vuro::testing;
  if (g_armed) {
    std::lock_guard lock(g_mutex);
    if (isArmedFolder(dir)) {
      int& given = g_read[dir];
      if (given >= g_allowed) {
        ++g_refusals;
        errno = EIO;
        return nullptr;
      }
      ++given;
    }
  }
  return next(dir);
}
