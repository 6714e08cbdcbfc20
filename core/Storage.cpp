#include "core/Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/Files.h"

namespace vuro {

Result<void> Storage::write(std::string_view bytes, const std::filesystem::path& file) {
  using std::filesystem::perms;
  // A folder that cannot be made fails the write below, with the reason.
  (void)files::createFolders(file.parent_path(), perms::owner_all);
  auto written = files::writeAtomically(file, bytes);
  // The temporary file was made 0600 already; this only tightens a mode the rename kept.
  if (written) (void)files::setMode(file, perms::owner_read | perms::owner_write);
  return written;
}

Result<void> Storage::append(std::string_view bytes, const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file is written whole: replacing one that merely refuses us would lose
    // what it holds.
    if (errno == ENOENT) return write(bytes, file);
    return Failure::system("Cannot append to " + file.string() + ": " + files::errnoText(errno));
  }
  // An interrupted write can leave a last line without its line feed; end it so that the
  // new line is not glued to it and both stay readable.
  bool ok = true;
  if (int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); reader >= 0) {
    struct stat st {};
    char last = '\n';
    if (::fstat(reader, &st) == 0 && st.st_size > 0 && ::pread(reader, &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
      ok = files::writeAll(fd, "\n");
    ::close(reader);
  }
  ok = ok && files::writeAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) return Failure::system("Cannot append to " + file.string() + ": " + files::errnoText(error));
  return {};
}

}  // namespace vuro
