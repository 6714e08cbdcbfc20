#include "dictation/RecordingFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/Files.h"

namespace vuro {
namespace {

// A folder that only we can enter: owned by us, no access for group or others, not a link.
bool privateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::filesystem::path RecordingFolder::location() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    std::filesystem::path base(runtime);
    if (base.is_absolute() && privateFolder(base)) return base / "vuro";
  }
  std::error_code error;
  auto temp = std::filesystem::temp_directory_path(error);
  if (error) temp = "/tmp";
  return temp / ("vuro-" + std::to_string(::geteuid()));
}

Result<std::filesystem::path> RecordingFolder::ensure(const std::filesystem::path& folder, uid_t user) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure::system("The recording folder " + folder.string() + " cannot be created: " +
                           files::errnoText(errno));
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user) {
    return Failure::system("The recording folder " + folder.string() + " is not ours");
  }
  // Ours but open to others (made by an older build or by hand): close it.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return Failure::system("The recording folder " + folder.string() + " cannot be made private: " +
                           files::errnoText(errno));
  }
  return folder;
}

}  // namespace vuro
