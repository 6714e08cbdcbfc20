#include "core/Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Files.h"

namespace vuro {

void Storage::write(std::string_view bytes, const std::filesystem::path& file) {
  using std::filesystem::perms;
  (void)files::createFolders(file.parent_path(), perms::owner_all);
  if (files::writeAtomically(file, bytes)) (void)files::setMode(file, perms::owner_read | perms::owner_write);
}

void Storage::append(std::string_view bytes, const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file is written whole: replacing one that merely refuses us would lose
    // what it holds.
    if (errno == ENOENT) write(bytes, file);
    return;
  }
  // An interrupted write can leave a last line without its line feed; end it so that the
  // new line is not glued to it and both stay readable.
  if (int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); reader >= 0) {
    struct stat st {};
    char last = '\n';
    if (::fstat(reader, &st) == 0 && st.st_size > 0 && ::pread(reader, &last, 1, st.st_size - 1) == 1 &&
        last != '\n')
      (void)files::writeAll(fd, "\n");
    ::close(reader);
  }
  (void)files::writeAll(fd, bytes);
  ::close(fd);
}

}  // namespace vuro
