#include "core/NotesStore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/Files.h"
#include "core/Log.h"
#include "core/NoteDecoder.h"
#include "core/Services.h"
#include "core/Storage.h"

namespace vuro {
// The background writes. One job at a time takes the waiting notes, so a note's writes keep
// their order; a note waiting for its write is replaced by a newer save, so the last one wins
// and a fast recording does not queue a write per segment.
struct NotesStore::Writer {
  struct Waiting {
    Uuid id;
    Note note;
    std::filesystem::path file;
  };

  std::mutex mutex;  // the fields below
  std::condition_variable settled;
  std::vector<Waiting> waiting;
  bool draining = false;
  // The notes whose last write was refused, as they were saved: the truth until a write lands.
  std::vector<Waiting> unsaved;
  // The notes whose saved state changed since the observers were last told.
  std::vector<Uuid> flipped;
  Executor* executor = nullptr;  // none once the store goes
  // Held while a file is written, removed or read for its note: a write the main thread makes
  // itself waits for the one in progress, so an older text cannot land after it, and a reader
  // never sees a file older than the write it just missed.
  std::mutex fileMutex;
  NotesStore* owner = nullptr;  // main thread only

  // Main thread. Returns whether a drain job must be started.
  bool put(Note note, std::filesystem::path file) {
    std::lock_guard lock(mutex);
    auto it = std::find_if(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.id == note.id; });
    if (it != waiting.end()) {
      it->note = std::move(note);
      it->file = std::move(file);
    } else {
      Uuid id = note.id;
      waiting.push_back(Waiting{id, std::move(note), std::move(file)});
    }
    if (draining) return false;
    draining = true;
    return true;
  }

  // The waiting write of the note; with `unsaved`, its refused version too (it is deleted).
  void drop(const Uuid& id, bool unsavedToo) {
    std::lock_guard lock(mutex);
    std::erase_if(waiting, [&](const Waiting& w) { return w.id == id; });
    if (unsavedToo) std::erase_if(unsaved, [&](const Waiting& w) { return w.id == id; });
    if (waiting.empty() && !draining) settled.notify_all();
  }

  // Writes the note, holding fileMutex, and keeps it among the unsaved when the disk refuses it.
  // Returns whether observers must be told.
  bool write(Waiting w) {
    auto bytes = w.note.fileText();
    if (!bytes) return false;  // nothing a later write could mend
    auto written = Storage::write(*bytes, w.file);
    std::lock_guard lock(mutex);
    auto it = std::find_if(unsaved.begin(), unsaved.end(), [&](const Waiting& u) { return u.id == w.id; });
    const bool was = it == unsaved.end();
    if (written.ok() == was) {
      if (!written.ok()) *it = std::move(w);
      return false;
    }
    if (written.ok()) {
      Log::write("note saved id=" + w.id.text());
      unsaved.erase(it);
    } else {
      Log::write("note not saved id=" + w.id.text() + " " + written.failure().description());
      unsaved.push_back(std::move(w));
    }
    return true;
  }

  // On a worker, or on the main thread when the pool takes no more jobs.
  void drain() {
    for (;;) {
      std::lock_guard file(fileMutex);
      std::optional<Waiting> next;
      {
        std::lock_guard lock(mutex);
        if (waiting.empty()) {
          draining = false;
          settled.notify_all();
          return;
        }
        next.emplace(std::move(waiting.front()));
        waiting.erase(waiting.begin());
      }
      Uuid id = next->id;
      if (write(std::move(*next))) flip(id);
    }
  }

  // Records the change of a note's saved state and, from a worker, has the main thread tell
  // the observers.
  void flip(const Uuid& id) {
    std::lock_guard lock(mutex);
    if (std::find(flipped.begin(), flipped.end(), id) == flipped.end()) flipped.push_back(id);
    if (executor && flipped.size() == 1)
      executor->post([self = selfRef.lock()] {
        if (self && self->owner) self->owner->announceSaved();
      });
  }

  void wait() {
    std::unique_lock lock(mutex);
    settled.wait(lock, [this] { return waiting.empty() && !draining; });
  }

  // Any thread: the note as its last save left it, whether or not its write has landed.
  std::optional<Note> latest(const Uuid& id, const std::filesystem::path& file) {
    std::lock_guard writing(fileMutex);
    {
      std::lock_guard lock(mutex);
      for (const auto& w : waiting)
        if (w.id == id) return w.note;
      for (const auto& u : unsaved)
        if (u.id == id) return u.note;
    }
    auto note = NoteDecoder::readFile(file);
    if (note && note->id != id) return std::nullopt;
    return note;
  }

  std::weak_ptr<Writer> selfRef;
};

namespace {

// The files of one parallel load, kept as list entries only. Every taker claims the next file
// by index, so the caller never waits on a job still queued behind other work: it decodes what
// is left itself and waits only for the files already being decoded. A job that starts after
// the end, or after a cancel, finds nothing.
struct ParallelRead {
  std::vector<std::filesystem::path> files;
  std::vector<std::optional<NoteEntry>> entries;  // by file index; empty where a file did not decode
  std::atomic<std::size_t> next{0};
  std::atomic<bool> cancelled{false};
  std::mutex mutex;  // `finished`
  std::condition_variable allIn;
  std::size_t finished = 0;

  void take() {
    // Each taker's own memory, reused from file to file; the segments are never made.
    std::string buffer;
    NoteView view;
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= files.size()) return;
      if (!cancelled.load(std::memory_order_relaxed)) {
        auto bytes = NoteDecoder::readPadded(files[i], buffer);
        if (bytes && NoteDecoder::decodePaddedView(*bytes, view))
          entries[i].emplace(NoteEntry::of(view));
      }
      std::lock_guard lock(mutex);
      if (++finished == files.size()) allIn.notify_all();
    }
  }

  void wait() {
    std::unique_lock lock(mutex);
    allIn.wait(lock, [this] { return finished == files.size(); });
  }

  // What the folder holds, newest first.
  struct Result {
    std::vector<NoteEntry> entries;
    // The notes whose files are not named after them.
    std::vector<std::pair<Uuid, std::filesystem::path>> elsewhere;
  };

  // Like Note::readAll(): the files in name order, then newest first with a stable sort, so
  // that equal creation times keep the order of the file names.
  Result collect() {
    Result out;
    out.entries.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i]) continue;
      if (files[i].filename() != entries[i]->id.text() + ".json") out.elsewhere.emplace_back(entries[i]->id, files[i]);
      out.entries.push_back(std::move(*entries[i]));
    }
    entries.clear();
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const NoteEntry& a, const NoteEntry& b) { return a.created > b.created; });
    return out;
  }
};

// Reads the folder on `workers` and the calling thread together, returning when all files are in.
ParallelRead::Result readOn(WorkerPool* workers, const std::shared_ptr<ParallelRead>& read) {
  read->files = files::listFolder(Note::folder(), ".json");
  read->entries.resize(read->files.size());
  std::size_t helpers = workers ? std::min(workers->threadCount(), read->files.size() / 2) : 0;
  for (std::size_t i = 0; i < helpers; ++i)
    if (!workers->submit([read] { read->take(); })) break;
  read->take();
  read->wait();
  return read->collect();
}

bool contains(const std::vector<Uuid>& ids, const Uuid& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// A background load between its start and its publish. The worker fills `result` before it
// posts; everything else is the main thread's.
struct NotesStore::Loading {
  std::shared_ptr<ParallelRead> read;
  NotesStore* store = nullptr;  // none once the store has gone or cancelled the load
  std::chrono::steady_clock::time_point started;
  std::vector<Uuid> saved;    // saved meanwhile: the saved version wins
  std::vector<Uuid> deleted;  // deleted meanwhile: stays deleted
  ParallelRead::Result result;
};

NotesStore::NotesStore(Executor* executor) : m_writer(std::make_shared<Writer>()) {
  m_writer->executor = executor;
  m_writer->owner = this;
  m_writer->selfRef = m_writer;
}

NotesStore::~NotesStore() {
  cancelLoad();
  m_writer->owner = nullptr;
  // A job still queued finds nothing left; one stuck behind a busy pool is not waited for.
  // What the disk refused before is tried once more.
  {
    std::lock_guard lock(m_writer->mutex);
    m_writer->executor = nullptr;
    for (auto& u : m_writer->unsaved)
      if (std::none_of(m_writer->waiting.begin(), m_writer->waiting.end(), [&](const Writer::Waiting& w) { return w.id == u.id; }))
        m_writer->waiting.push_back(u);
    if (m_writer->waiting.empty()) return;
    m_writer->draining = true;
  }
  m_writer->drain();
}

NotesStore& NotesStore::shared() { return Services::shared().notes(); }

void NotesStore::load() { loadOn(nullptr); }

void NotesStore::load(WorkerPool& workers) { loadOn(&workers); }

void NotesStore::loadOn(WorkerPool* workers) {
  cancelLoad();
  flush();
  auto read = readOn(workers, std::make_shared<ParallelRead>());
  m_entries = std::move(read.entries);
  m_elsewhere = std::move(read.elsewhere);
  m_whole.clear();
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

void NotesStore::loadInBackground(WorkerPool& workers, Executor& executor) {
  cancelLoad();
  auto loading = std::make_shared<Loading>();
  loading->read = std::make_shared<ParallelRead>();
  loading->store = this;
  loading->started = std::chrono::steady_clock::now();
  m_loading = loading;
  // The job lists the folder itself: even that stays off this thread. The pool's threads end
  // before the executor does, so the post always has somewhere to go.
  bool started = workers.submit([loading, &workers, &executor] {
    loading->result = readOn(&workers, loading->read);
    executor.post([loading] {
      if (loading->store) loading->store->publish(*loading);
    });
  });
  if (!started) {
    loading->result = readOn(nullptr, std::make_shared<ParallelRead>());
    publish(*loading);
  }
}

void NotesStore::cancelLoad() {
  if (!m_loading) return;
  m_loading->store = nullptr;
  // The files left are passed over: a store going away does not wait for a whole folder.
  m_loading->read->cancelled = true;
  m_loading.reset();
}

void NotesStore::publish(Loading& loading) {
  std::vector<NoteEntry> next;
  next.reserve(loading.result.entries.size() + loading.saved.size());
  for (auto& entry : m_entries)
    if (contains(loading.saved, entry.id)) next.push_back(std::move(entry));
  std::size_t kept = next.size();
  for (auto& entry : loading.result.entries)
    if (!contains(loading.saved, entry.id) && !contains(loading.deleted, entry.id)) next.push_back(std::move(entry));
  m_entries = std::move(next);
  m_elsewhere.clear();
  for (auto& [id, file] : loading.result.elsewhere)
    if (!contains(loading.saved, id) && !contains(loading.deleted, id)) m_elsewhere.emplace_back(id, std::move(file));
  // Whole notes saved meanwhile stay; any other is read again from the folder as it is now.
  std::erase_if(m_whole, [&](const std::unique_ptr<Note>& n) { return !contains(loading.saved, n->id); });
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - loading.started);
  std::size_t loaded = m_entries.size() - kept;
  m_loading.reset();
  Log::write("notes loaded count=" + std::to_string(loaded) + " ms=" + std::to_string(ms.count()));
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

std::size_t NotesStore::indexOf(const Uuid& id) const {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const NoteEntry& n) { return n.id == id; });
  return static_cast<std::size_t>(it - m_entries.begin());
}

const NoteEntry* NotesStore::entry(const Uuid& id) const {
  std::size_t i = indexOf(id);
  return i < m_entries.size() ? &m_entries[i] : nullptr;
}

Note* NotesStore::kept(const Uuid& id) const {
  for (const auto& n : m_whole)
    if (n->id == id) return n.get();
  return nullptr;
}

Note* NotesStore::keep(Note note) {
  auto it = std::find_if(m_whole.begin(), m_whole.end(), [&](const std::unique_ptr<Note>& n) { return n->id == note.id; });
  if (it != m_whole.end()) {
    **it = std::move(note);
    std::rotate(m_whole.begin(), it, it + 1);
    return m_whole.front().get();
  }
  m_whole.insert(m_whole.begin(), std::make_unique<Note>(std::move(note)));
  if (m_whole.size() > kWholeNotesKept) m_whole.pop_back();
  return m_whole.front().get();
}

void NotesStore::forget(const Uuid& id) {
  std::erase_if(m_whole, [&](const std::unique_ptr<Note>& n) { return n->id == id; });
}

std::filesystem::path NotesStore::fileOf(const Uuid& id) const {
  for (const auto& [other, file] : m_elsewhere)
    if (other == id) return file;
  return Note::fileFor(id);
}

std::optional<Note> NotesStore::readStored(const Uuid& id) const {
  if (const Note* whole = kept(id)) return *whole;
  return m_writer->latest(id, fileOf(id));
}

const Note* NotesStore::note(const Uuid& id) {
  if (indexOf(id) == m_entries.size()) return nullptr;
  auto held = std::find_if(m_whole.begin(), m_whole.end(), [&](const std::unique_ptr<Note>& n) { return n->id == id; });
  if (held != m_whole.end()) {
    std::rotate(m_whole.begin(), held, held + 1);
    return m_whole.front().get();
  }
  if (auto read = m_writer->latest(id, fileOf(id))) return keep(std::move(*read));
  // Gone or broken since the list was read: the list drops it, as the next launch would, so
  // that what it shows can always be opened.
  Log::write("note unreadable id=" + id.text());
  for (std::size_t i = m_entries.size(); i-- > 0;) {
    if (m_entries[i].id != id) continue;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    changed.emit(ListChange{ListChange::Kind::removed, i, 1});
  }
  return nullptr;
}

void NotesStore::open(const Uuid& id, WorkerPool& workers, std::function<void(const Note*)> ready) {
  const NoteEntry* listed = entry(id);
  Executor* executor = nullptr;
  {
    std::lock_guard lock(m_writer->mutex);
    executor = m_writer->executor;
  }
  if (!listed || kept(id) || !executor) return ready(note(id));
  auto job = [writer = m_writer, id, file = fileOf(id), listedAs = *listed, executor, ready]() mutable {
    auto read = writer->latest(id, file);
    executor->post([writer, id, listedAs = std::move(listedAs), read = std::move(read), ready = std::move(ready)]() mutable {
      NotesStore* store = writer->owner;
      if (!store) return;
      // Saved, deleted or read again meanwhile: the store's own answer is the newer one.
      const NoteEntry* now = store->entry(id);
      if (!read || !now || !(*now == listedAs) || store->kept(id)) return ready(store->note(id));
      ready(store->keep(std::move(*read)));
    });
  };
  if (!workers.submit(std::move(job))) ready(note(id));
}

bool NotesStore::store(Note note) {
  std::size_t i = indexOf(note.id);
  NoteEntry entry = NoteEntry::of(note);
  if (i < m_entries.size()) {
    // Only a note the list shows unchanged needs its segments compared (a live save adds
    // segments, so it never reads).
    if (entry == m_entries[i]) {
      auto before = readStored(note.id);
      if (before && *before == note) return false;
    }
    m_entries[i] = std::move(entry);
    keep(std::move(note));
    if (m_loading && !contains(m_loading->saved, m_entries[i].id)) m_loading->saved.push_back(m_entries[i].id);
    changed.emit(ListChange{ListChange::Kind::changed, i, 1});
  } else {
    m_entries.insert(m_entries.begin(), std::move(entry));
    keep(std::move(note));
    if (m_loading && !contains(m_loading->saved, m_entries.front().id)) m_loading->saved.push_back(m_entries.front().id);
    changed.emit(ListChange{ListChange::Kind::inserted, 0, 1});
  }
  return true;
}

void NotesStore::save(Note note) {
  Uuid id = note.id;
  auto file = Note::fileFor(note.id);
  Note written = note;
  if (!store(std::move(note))) return;
  std::erase_if(m_elsewhere, [&](const auto& e) { return e.first == id; });
  m_writer->drop(id, false);
  {
    std::lock_guard lock(m_writer->fileMutex);
    if (m_writer->write(Writer::Waiting{id, std::move(written), std::move(file)})) m_writer->flip(id);
  }
  retry(id, nullptr);
  announceSaved();
}

void NotesStore::saveInBackground(Note note, WorkerPool& workers) {
  if (!store(note)) return;
  std::erase_if(m_elsewhere, [&](const auto& e) { return e.first == note.id; });
  Uuid id = note.id;
  auto file = Note::fileFor(note.id);
  if (m_writer->put(std::move(note), std::move(file))) {
    if (!workers.submit([writer = m_writer] { writer->drain(); })) m_writer->drain();
  }
  retry(id, &workers);
  announceSaved();
}

void NotesStore::retry(const Uuid& except, WorkerPool* workers) {
  std::vector<Writer::Waiting> again;
  {
    std::lock_guard lock(m_writer->mutex);
    for (const auto& u : m_writer->unsaved)
      if (u.id != except) again.push_back(u);
  }
  if (again.empty()) return;
  bool start = false;
  for (auto& w : again) start = m_writer->put(std::move(w.note), std::move(w.file)) || start;
  if (!start) return;
  if (!workers || !workers->submit([writer = m_writer] { writer->drain(); })) m_writer->drain();
}

void NotesStore::announceSaved() {
  std::vector<Uuid> ids;
  {
    std::lock_guard lock(m_writer->mutex);
    ids.swap(m_writer->flipped);
  }
  for (const auto& id : ids)
    for (std::size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].id == id) changed.emit(ListChange{ListChange::Kind::changed, i, 1});
}

bool NotesStore::saved(const Uuid& id) const {
  std::lock_guard lock(m_writer->mutex);
  return std::none_of(m_writer->unsaved.begin(), m_writer->unsaved.end(), [&](const Writer::Waiting& u) { return u.id == id; });
}

void NotesStore::flush() { m_writer->wait(); }

void NotesStore::deleteNote(const Uuid& id) {
  for (std::size_t i = m_entries.size(); i-- > 0;) {
    if (m_entries[i].id != id) continue;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    changed.emit(ListChange{ListChange::Kind::removed, i, 1});
  }
  forget(id);
  std::erase_if(m_elsewhere, [&](const auto& e) { return e.first == id; });
  if (m_loading && !contains(m_loading->deleted, id)) m_loading->deleted.push_back(id);
  {
    // Under the file lock: a write in progress has landed or been refused by now, so neither
    // its file nor its refused version outlives the deletion.
    std::lock_guard lock(m_writer->fileMutex);
    m_writer->drop(id, true);
    const auto file = Note::fileFor(id);
    ::unlink(file.c_str());
    // Nor does a write that a crash cut short keep the note's text.
    files::removeTemporaries(file);
  }
  retry(id, nullptr);
  announceSaved();
}

std::optional<Note> NotesStore::Shelved::read() const {
  if (whole) return *whole;
  if (writer) return writer->latest(entry.id, file);
  return NoteDecoder::readFile(file);
}

std::vector<NotesStore::Shelved> NotesStore::shelf() const {
  std::vector<Shelved> out;
  out.reserve(m_entries.size());
  for (const auto& entry : m_entries) {
    const Note* whole = kept(entry.id);
    out.push_back(Shelved{entry, whole ? std::make_shared<const Note>(*whole) : nullptr, fileOf(entry.id), m_writer});
  }
  return out;
}

}  // namespace vuro
