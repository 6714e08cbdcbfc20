#include "tests/support/SyncRecorder.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace vuro::testing {
namespace {

std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::vector<std::string> g_paths;

}  // namespace

SyncRecorder::SyncRecorder() {
  std::lock_guard lock(g_mutex);
  g_paths.clear();
  g_armed = true;
}

SyncRecorder::~SyncRecorder() { g_armed = false; }

std::vector<std::string> SyncRecorder::paths() const {
  std::lock_guard lock(g_mutex);
  return g_paths;
}

}  // namespace vuro::testing

// Found before the C library's (and the sanitizers') by the dynamic linker.
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  using namespace vuro::testing;
  if (g_armed) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    std::lock_guard lock(g_mutex);
    g_paths.emplace_back(n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string());
  }
  return next(fd);
}
