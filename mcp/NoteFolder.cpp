#include "mcp/NoteFolder.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "core/Files.h"
#include "core/NoteDecoder.h"

namespace vuro {
namespace {

// Files taken by a worker at a time: large enough to keep the counter cold, small enough to balance.
constexpr std::size_t kBatch = 4;

// The processors this process may run on, which a container or taskset may limit.
std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::vector<std::filesystem::path> NoteFolder::files() { return files::listFolder(Note::folder(), ".json"); }

std::optional<Note> NoteFolder::read(const std::filesystem::path& file) { return NoteDecoder::readFile(file); }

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
          auto bytes = NoteDecoder::readPadded(files[i], buffer);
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
