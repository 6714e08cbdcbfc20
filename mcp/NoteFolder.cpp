#include "mcp/NoteFolder.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Files.h"
#include "core/NoteDecoder.h"

namespace vuro {
namespace {

// Files taken by a worker at a time: large enough to keep the counter cold, small enough to balance.
constexpr std::size_t kBatch = 4;
// Up to this many files, each file is taken alone and may have a thread of its own: so few files
// take long only when they are large.
constexpr std::size_t kFewFiles = 64;
// A thread's buffer up to this much is kept whatever the next file's size.
constexpr std::size_t kKeptPerThread = 8u << 20;

// The processors this process may run on, which a container or taskset may limit.
std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Memory shared by the reading threads. A thread waits until what it needs fits beside what
// the others hold; when nothing is held, any file goes, so that one larger than the whole
// budget is still read, alone. Only a thread that holds nothing waits, so holders always get on.
class Budget {
 public:
  explicit Budget(std::size_t limit) : m_limit(limit) {}
  void take(std::size_t bytes) {
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_waiting;
    m_free.wait(hold, [&] { return m_used == 0 || m_used + bytes <= m_limit; });
    --m_waiting;
    m_used += bytes;
  }
  // Whether a thread waits for memory that others hold.
  bool wanted() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waiting != 0;
  }
  void give(std::size_t bytes) {
    if (bytes == 0) return;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_used -= bytes;
    }
    m_free.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_free;
  std::size_t m_used = 0;
  std::size_t m_waiting = 0;
  const std::size_t m_limit;
};

}  // namespace

// Its bytes and the note read in place, whose segment list takes up to half as much again
// (48 bytes a segment of a hundred bytes or more in the file, the list grown by doubling).
std::size_t NoteFolder::costOf(std::uint64_t fileBytes) {
  const std::uint64_t bytes = std::min<std::uint64_t>(fileBytes, Note::kMaxFileBytes) + NoteDecoder::kPadding + 1;
  return static_cast<std::size_t>(bytes + bytes / 2);
}

namespace {
std::atomic<std::size_t> wholeFileLimit{NoteFolder::kWholeFileBytes};
}  // namespace

std::size_t NoteFolder::wholeFileBytes() { return wholeFileLimit.load(std::memory_order_relaxed); }

void NoteFolder::setWholeFileBytes(std::size_t bytes) { wholeFileLimit.store(bytes, std::memory_order_relaxed); }

NoteView NoteFolder::viewOf(const Note& note) {
  NoteView view;
  view.id = note.id;
  view.title = note.title;
  view.created = note.created;
  view.duration = note.duration;
  view.thoughts = note.thoughts;
  view.summary = note.summary;
  view.exchanges.reserve(note.exchanges.size());
  for (const auto& e : note.exchanges) view.exchanges.push_back({e.id, e.question, e.answer});
  return view;
}

std::vector<std::filesystem::path> NoteFolder::files() { return files::listFolder(Note::folder(), ".json"); }

std::optional<Note> NoteFolder::read(const std::filesystem::path& file) { return NoteDecoder::readFile(file); }

void NoteFolder::forEach(const std::vector<std::filesystem::path>& files,
                         const std::function<void(std::size_t, const NoteView&)>& visit,
                         const std::function<bool(std::string_view)>& wanted, std::size_t limit,
                         const Transcript& transcript) {
  const std::size_t wholeUpTo = wholeFileBytes();
  std::atomic<std::size_t> next{0};
  const std::size_t batch = files.size() < kFewFiles ? 1 : kBatch;
  Budget budget(limit);
  auto work = [&] {
    // One buffer and one note per thread, refilled file after file while they stay small.
    std::string buffer;
    NoteView note;
    std::size_t held = 0;
    auto release = [&] {
      std::string().swap(buffer);
      note = NoteView{};
      budget.give(std::exchange(held, 0));
    };
    for (;;) {
      std::size_t first = next.fetch_add(batch, std::memory_order_relaxed);
      if (first >= files.size()) break;
      std::size_t last = std::min(files.size(), first + batch);
      for (std::size_t i = first; i < last; ++i) {
        struct stat st {};
        if (::stat(files[i].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<std::uint64_t>(st.st_size) > wholeUpTo) {
          // Only the buffers of the pieces are held; the thread's buffer goes back first.
          release();
          budget.take(kPiecesCost);
          held = kPiecesCost;
          auto read = NoteDecoder::Pieces::none;
          try {
            NoteDecoder::Transcript pieces;
            if (transcript.segment) pieces.segment = [&](const NoteView::Segment& s) { transcript.segment(i, s); };
            if (transcript.restart) pieces.restart = [&] { transcript.restart(i); };
            Note rest;
            read = NoteDecoder::readInPieces(files[i], rest, pieces);
            if (read == NoteDecoder::Pieces::note) visit(i, viewOf(rest));
          } catch (const std::exception&) {
            // Out of memory on one file: it is skipped like any unreadable file.
          }
          if (read != NoteDecoder::Pieces::tooLong) continue;
          // A text too long to be held in pieces: the file is read whole, within the budget.
          if (transcript.restart) transcript.restart(i);
        }
        const std::size_t cost = costOf(static_cast<std::uint64_t>(st.st_size));
        // A buffer that fits is used again. One much larger than this file needs goes back
        // while another thread waits for memory, so that a single large note does not keep
        // the others waiting.
        const bool oversized = held > kKeptPerThread && held / 2 > cost && budget.wanted();
        if (cost > held || oversized) {
          release();
          budget.take(cost);
          held = cost;
        }
        try {
          auto bytes = NoteDecoder::readPadded(files[i], buffer);
          if (bytes && (!wanted || wanted(*bytes)) && NoteDecoder::decodePaddedView(*bytes, note)) visit(i, note);
        } catch (const std::exception&) {
          // Out of memory on one file: it is skipped like any unreadable file.
        }
      }
    }
    release();
  };
  std::size_t cores = usableProcessors();
  std::size_t threads =
      std::min({cores, std::size_t{16}, files.size() < kFewFiles ? files.size() : (files.size() + 15) / 16});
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
