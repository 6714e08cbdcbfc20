#include "mcp/NoteFolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/NoteDecoder.h"

namespace vuro {
namespace {

// The same bound as the note store's: a file far larger is not a note of ours.
constexpr std::size_t kMaxNoteFileBytes = 256u << 20;
// Files taken by a worker at a time: large enough to keep the counter cold, small enough to balance.
constexpr std::size_t kBatch = 4;

// Reads a regular file whole into buffer, reusing its memory, followed by the decoder's padding;
// never blocks on a FIFO. The file's bytes come back.
std::optional<std::string_view> readInto(const std::filesystem::path& file, std::string& buffer) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxNoteFileBytes) {
    ::close(fd);
    return std::nullopt;
  }
  // A file that grows while it is read is read to its end, within the bound.
  std::size_t room = static_cast<std::size_t>(st.st_size) + 1;
  if (buffer.size() < room + NoteDecoder::kPadding) buffer.resize(room + NoteDecoder::kPadding);
  std::size_t used = 0;
  for (;;) {
    if (used == room) {
      if (room > kMaxNoteFileBytes) {
        ::close(fd);
        return std::nullopt;
      }
      room *= 2;
      buffer.resize(room + NoteDecoder::kPadding);
    }
    ssize_t n = ::read(fd, buffer.data() + used, room - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    // A regular file gives less than asked for only at its end.
    if (used < room) break;
  }
  ::close(fd);
  if (used > kMaxNoteFileBytes) return std::nullopt;
  std::memset(buffer.data() + used, ' ', NoteDecoder::kPadding);
  return std::string_view(buffer.data(), used);
}

// The processors this process may run on, which a container or taskset may limit.
std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::vector<std::filesystem::path> NoteFolder::files() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(Note::folder(), ec);
  if (ec) return out;
  for (auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == ".json") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<Note> NoteFolder::read(const std::filesystem::path& file) {
  std::string buffer;
  auto bytes = readInto(file, buffer);
  Note note;
  if (!bytes || !NoteDecoder::decodePaddedInto(*bytes, note)) return std::nullopt;
  return note;
}

void NoteFolder::forEach(const std::vector<std::filesystem::path>& files,
                         const std::function<void(std::size_t, const NoteView&)>& visit,
                         const std::function<bool(std::string_view)>& wanted) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // One buffer and one note per thread, refilled file after file.
    std::string buffer;
    NoteView note;
    for (;;) {
      std::size_t first = next.fetch_add(kBatch, std::memory_order_relaxed);
      if (first >= files.size()) return;
      std::size_t last = std::min(files.size(), first + kBatch);
      for (std::size_t i = first; i < last; ++i) {
        try {
          auto bytes = readInto(files[i], buffer);
          if (bytes && (!wanted || wanted(*bytes)) && NoteDecoder::decodePaddedView(*bytes, note)) visit(i, note);
        } catch (const std::exception&) {
          // Out of memory on one file: it is skipped like any unreadable file.
        }
      }
    }
  };
  std::size_t cores = usableProcessors();
  std::size_t threads = std::min({cores, std::size_t{16}, (files.size() + 15) / 16});
  std::vector<std::thread> pool;
  try {
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads: the ones started and this one share the work.
  }
  work();
  for (auto& t : pool) t.join();
}

}  // namespace vuro
