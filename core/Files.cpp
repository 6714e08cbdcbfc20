#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vuro::files {
namespace {

Failure failure(const std::string& what, const std::filesystem::path& path, int error) {
  return Failure::system(what + " " + path.string() + ": " + errnoText(error));
}

Result<std::string> readFd(int fd, const std::filesystem::path& file, std::size_t maxBytes) {
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("Cannot read", file, errno);
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > maxBytes)
      return Failure::system("The file " + file.string() + " is too large");
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string errnoText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

Result<void> writeAtomically(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file 0600, so the bytes are never readable by others.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return failure("Cannot create a temporary file for", file, errno);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(pattern.c_str(), file.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(pattern.c_str());
    return failure("Cannot write", file, error);
  }
  // The rename lives in the folder: until the folder reaches the disk, a power loss can undo it.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return failure("Cannot write", file, errno);
  // Some file systems cannot sync a folder at all (EINVAL); they have nothing to keep.
  bool synced = ::fsync(dir) == 0 || errno == EINVAL;
  error = errno;
  ::close(dir);
  if (!synced) return failure("Cannot write", file, error);
  return {};
}

std::optional<std::string> temporaryOf(const std::string& name) {
  // "." + the file's name + "." + the six letters or digits mkstemp() chose.
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return std::nullopt;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return std::nullopt;
  return name.substr(1, name.size() - 8);
}

void removeTemporaries(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  for (const auto& entry : listFolder(file.parent_path().empty() ? "." : file.parent_path()))
    if (temporaryOf(entry.filename().string()) == name) ::unlink(entry.c_str());
}

std::size_t sweep(const std::filesystem::path& folder, std::chrono::seconds age,
                  const std::function<bool(const std::string& name)>& ours) {
  std::size_t removed = 0;
  const auto now = std::chrono::system_clock::now();
  for (const auto& entry : listFolder(folder)) {
    if (!ours(entry.filename().string())) continue;
    struct stat st {};
    // Never through a link, and never a folder: only files that we made.
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    if (now - changed <= age) continue;
    if (::unlink(entry.c_str()) == 0) ++removed;
  }
  return removed;
}

std::size_t sweepTemporariesOf(const std::filesystem::path& file, std::chrono::seconds age) {
  const std::string name = file.filename().string();
  return sweep(file.parent_path(), age, [&](const std::string& entry) { return temporaryOf(entry) == name; });
}

std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder, std::string_view extension) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const auto& path = it->path();
    if (extension.empty() || path.extension() == extension) out.push_back(path);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Result<void> createFolders(const std::filesystem::path& folder, std::filesystem::perms mode) {
  std::filesystem::path current;
  for (const auto& part : folder) {
    current /= part;
    if (current == current.root_path()) continue;
    if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) == 0) {
      // mkdir applies the umask; a folder we made gets exactly the asked mode.
      ::chmod(current.c_str(), static_cast<mode_t>(mode));
      continue;
    }
    if (errno != EEXIST) return failure("Cannot create the folder", current, errno);
    struct stat st {};
    if (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return Failure::system("Cannot create the folder " + current.string() + ": a file is in the way");
  }
  return {};
}

Result<std::string> readAll(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("Cannot read", file, errno);
  auto result = readFd(fd, file, SIZE_MAX);
  ::close(fd);
  return result;
}

Result<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, Links links) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is rejected right after.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::refuse ? O_NOFOLLOW : 0));
  if (fd < 0 && errno == ELOOP && links == Links::refuse) return Failure::system("Not a regular file: " + file.string());
  if (fd < 0) return failure("Cannot read", file, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure::system("Not a regular file: " + file.string());
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return Failure::system("The file " + file.string() + " is too large");
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  auto result = readFd(fd, file, maxBytes);
  ::close(fd);
  return result;
}

Result<void> setMode(const std::filesystem::path& file, std::filesystem::perms mode) {
  if (::chmod(file.c_str(), static_cast<mode_t>(mode)) != 0) return failure("Cannot set the permissions of", file, errno);
  return {};
}

}  // namespace vuro::files
