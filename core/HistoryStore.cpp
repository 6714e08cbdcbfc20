#include "core/HistoryStore.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "core/Files.h"
#include "core/Lines.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/Storage.h"

namespace vuro {
namespace {

// Reads nothing but where a JSON text goes wrong; the library's event reader keeps its own
// stack, so no nesting can exhaust ours.
struct FaultFinder : nlohmann::json_sax<Json> {
  std::size_t byte = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e)) byte = parse->byte;
    return false;
  }
};

// A line cut short by a crash: what it holds is the beginning of a JSON text and nothing wrong,
// so the reader ran out of bytes before it found a fault.
bool torn(std::string_view piece) {
  FaultFinder finder;
  if (Json::sax_parse(piece.begin(), piece.end(), &finder)) return false;
  return finder.byte > piece.size();  // counted from one: past the last byte
}

// The entry's line, or nothing when it cannot be written (it is then left out of the file).
std::string line(const Dictation& d) {
  auto text = json::write(d.toJson(), {.pretty = false, .escapeSlash = true});
  return text ? *text + "\n" : std::string();
}

}  // namespace

// What the file is to hold, kept apart from the entries so that the workers can write it while
// the main thread goes on. Each drain takes everything asked for so far under fileMutex, so
// writes land in the order they were asked for, and a later one carries all earlier changes.
struct HistoryStore::Writer {
  std::filesystem::path file;
  RemoveFile remove;

  std::mutex mutex;  // the fields below
  std::condition_variable settled;
  // Lines that did not decode: kept as they were, so a rewrite never loses them; only lines cut
  // short by a crash (the start of a line and nothing more) are dropped.
  std::vector<std::string> unreadable;
  // One per entry, oldest first; empty where an entry gives no line.
  std::deque<std::string> lines;
  std::string appended;  // the lines to add to a file that holds the others
  bool whole = false;    // the file is to be written whole
  bool clearing = false;  // the file is to be removed first
  bool pending = false;
  int drains = 0;  // running or queued
  bool saved = true;
  Executor* executor = nullptr;  // none: the owner is told at once, on its thread
  HistoryStore* owner = nullptr;  // main thread only; none once the store goes
  std::weak_ptr<Writer> selfRef;
  std::mutex fileMutex;  // held while the file is written

  std::string wholeText() const {
    std::string bytes;
    for (const auto& raw : unreadable) bytes += raw + "\n";
    for (const auto& l : lines) bytes += l;
    return bytes;
  }

  Result<void> clearFile() {
    if (remove(file)) return {};
    // A history that cannot be removed must not come back at the next start: empty it,
    // in place when even the atomic replacement is refused.
    if (!Storage::write("", file)) (void)::truncate(file.c_str(), 0);
    auto left = files::readRegularFile(file, kMaxFileBytes);
    if (left && left->empty()) return {};
    return Failure::system("The history cannot be removed");
  }

  // Writes until nothing is asked for; returns the last write's outcome, none without one.
  std::optional<bool> drain() {
    std::optional<bool> outcome;
    for (;;) {
      std::lock_guard writing(fileMutex);
      bool clear = false, rewrite = false;
      std::string bytes;
      {
        std::lock_guard lock(mutex);
        if (!pending) break;
        pending = false;
        clear = std::exchange(clearing, false);
        rewrite = std::exchange(whole, false) || !saved;
        // After a refused write the file lacks more than what was appended: it is written whole.
        bytes = rewrite || clear ? wholeText() : std::move(appended);
        appended.clear();
      }
      Result<void> result;
      if (clear) {
        result = clearFile();
        if (result && !bytes.empty()) result = Storage::write(bytes, file);
      } else if (rewrite) {
        result = Storage::write(bytes, file);
      } else if (!bytes.empty()) {
        result = Storage::append(bytes, file);
      }
      std::lock_guard lock(mutex);
      if (result.ok() != saved) Log::write(result ? "history saved" : "history not saved: " + result.failure().description());
      saved = result.ok();
      outcome = saved;
    }
    return outcome;
  }

  // On a worker: drains, then has the main thread tell the observers. The store's end may
  // drain meanwhile; each write still lands whole and in order.
  void drainAndTell() {
    auto outcome = drain();
    std::lock_guard lock(mutex);
    if (--drains == 0) settled.notify_all();
    if (outcome && executor)
      executor->post([self = selfRef.lock(), landed = *outcome] {
        if (self && self->owner) self->owner->written.emit(landed);
      });
  }
};

bool HistoryStore::removeFile(const std::filesystem::path& file) {
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

HistoryStore::HistoryStore(std::filesystem::path file, RemoveFile remove)
    : m_file(std::move(file)), m_writer(std::make_shared<Writer>()) {
  m_writer->file = m_file;
  m_writer->remove = std::move(remove);
  m_writer->owner = this;
  m_writer->selfRef = m_writer;
}

HistoryStore::~HistoryStore() {
  m_writer->owner = nullptr;
  {
    std::lock_guard lock(m_writer->mutex);
    m_writer->executor = nullptr;
    if (m_writer->saved && !m_writer->pending) return;
    m_writer->pending = true;
  }
  // A job stuck behind a busy pool is not waited for: this thread writes what is left, the job
  // then finds nothing.
  m_writer->drain();
}

void HistoryStore::writeOn(WorkerPool& workers, Executor& executor) {
  m_workers = &workers;
  std::lock_guard lock(m_writer->mutex);
  m_writer->executor = &executor;
}

void HistoryStore::flush() {
  std::unique_lock lock(m_writer->mutex);
  m_writer->settled.wait(lock, [this] { return m_writer->drains == 0; });
}

bool HistoryStore::saved() const {
  std::lock_guard lock(m_writer->mutex);
  return m_writer->saved;
}

void HistoryStore::write() {
  if (m_workers) {
    {
      std::lock_guard lock(m_writer->mutex);
      ++m_writer->drains;
    }
    if (m_workers->submit([writer = m_writer] { writer->drainAndTell(); })) return;
    std::lock_guard lock(m_writer->mutex);
    --m_writer->drains;  // the pool is shutting down: written here
  }
  if (auto outcome = m_writer->drain()) written.emit(*outcome);
}

void HistoryStore::load() {
  flush();
  m_entries.clear();
  std::vector<std::string> unreadable;
  std::error_code ec;
  const bool present = std::filesystem::exists(std::filesystem::symlink_status(m_file, ec));
  auto text = files::readRegularFile(m_file, kMaxFileBytes);
  if (!text) {
    if (present) Log::write("history unreadable: " + text.failure().description());
  } else {
    // Each line is judged alone, so one damaged line (bad UTF-8 included) costs only itself.
    for (auto piece : Lines::nonEmpty(*text)) {
      auto parsed = json::parse(piece);
      auto entry = parsed ? Dictation::fromJson(*parsed) : Result<Dictation>(parsed.failure());
      if (entry)
        m_entries.push_back(std::move(*entry));
      else if (parsed || !torn(piece))
        unreadable.emplace_back(piece);
    }
  }
  std::deque<std::string> lines;
  for (const auto& e : m_entries) lines.push_back(line(e));
  std::reverse(m_entries.begin(), m_entries.end());
  {
    std::lock_guard lock(m_writer->mutex);
    m_writer->unreadable = std::move(unreadable);
    m_writer->lines = std::move(lines);
    m_writer->appended.clear();
    m_writer->whole = m_writer->clearing = m_writer->pending = false;
    m_writer->saved = true;
  }
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

HistoryStore& HistoryStore::shared() { return Services::shared().history(); }

void HistoryStore::append(Dictation entry) {
  std::string added = line(entry);
  m_entries.insert(m_entries.begin(), std::move(entry));
  changed.emit(ListChange{ListChange::Kind::inserted, 0, 1});
  std::size_t extra = m_entries.size() > kLimit ? m_entries.size() - kLimit : 0;
  if (extra > 0) {
    m_entries.resize(kLimit);
    changed.emit(ListChange{ListChange::Kind::removed, kLimit, extra});
  }
  {
    std::lock_guard lock(m_writer->mutex);
    auto& w = *m_writer;
    w.appended += added;
    w.lines.push_back(std::move(added));
    while (w.lines.size() > kLimit) {
      w.lines.pop_front();
      w.whole = true;
    }
    w.pending = true;
  }
  write();
}

void HistoryStore::clear() {
  m_entries.clear();
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
  {
    std::lock_guard lock(m_writer->mutex);
    auto& w = *m_writer;
    w.unreadable.clear();
    w.lines.clear();
    w.appended.clear();
    w.whole = false;
    w.clearing = w.pending = true;
  }
  // Removed before the call returns, as the user was told: the writes in flight land first.
  flush();
  if (auto outcome = m_writer->drain()) written.emit(*outcome);
}

}  // namespace vuro
