#include "core/NotesStore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <utility>

#include "core/Files.h"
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
  // Held while a file is written or removed: a write the main thread makes itself waits for the
  // one in progress, so an older text cannot land after it.
  std::mutex fileMutex;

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

  void drop(const Uuid& id) {
    std::lock_guard lock(mutex);
    std::erase_if(waiting, [&](const Waiting& w) { return w.id == id; });
    if (waiting.empty() && !draining) settled.notify_all();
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
      auto bytes = next->note.fileText();
      if (bytes) Storage::write(*bytes, next->file);
    }
  }

  void wait() {
    std::unique_lock lock(mutex);
    settled.wait(lock, [this] { return waiting.empty() && !draining; });
  }
};

namespace {

// The files of one parallel load. Every taker claims the next file by index, so the caller
// never waits on a job still queued behind other work: it decodes what is left itself and waits
// only for the files already being decoded. A job that starts after the end finds nothing.
struct ParallelRead {
  std::vector<std::filesystem::path> files;
  std::vector<std::optional<Note>> notes;  // by file index; empty where a file did not decode
  std::atomic<std::size_t> next{0};
  std::mutex mutex;  // `finished`
  std::condition_variable allIn;
  std::size_t finished = 0;

  void take() {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= files.size()) return;
      auto note = Note::readFile(files[i]);
      if (note) notes[i].emplace(std::move(*note));
      std::lock_guard lock(mutex);
      if (++finished == files.size()) allIn.notify_all();
    }
  }

  void wait() {
    std::unique_lock lock(mutex);
    allIn.wait(lock, [this] { return finished == files.size(); });
  }
};

// Like Note::readAll(): the files in name order, then newest first with a stable sort, so that
// equal creation times keep the order of the file names.
std::vector<Note> readAllOn(WorkerPool& workers) {
  auto read = std::make_shared<ParallelRead>();
  read->files = files::listFolder(Note::folder(), ".json");
  read->notes.resize(read->files.size());
  std::size_t helpers = std::min(workers.threadCount(), read->files.size() / 2);
  for (std::size_t i = 0; i < helpers; ++i)
    if (!workers.submit([read] { read->take(); })) break;
  read->take();
  read->wait();
  std::vector<Note> notes;
  notes.reserve(read->notes.size());
  for (auto& note : read->notes)
    if (note) notes.push_back(std::move(*note));
  std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.created > b.created; });
  return notes;
}

}  // namespace

NotesStore::NotesStore() : m_writer(std::make_shared<Writer>()) {}

NotesStore::~NotesStore() {
  // A job still queued finds nothing left; one stuck behind a busy pool is not waited for.
  {
    std::lock_guard lock(m_writer->mutex);
    if (m_writer->waiting.empty()) return;
    m_writer->draining = true;
  }
  m_writer->drain();
}

NotesStore& NotesStore::shared() { return Services::shared().notes(); }

void NotesStore::load() {
  flush();
  m_notes = Note::readAll();
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

void NotesStore::load(WorkerPool& workers) {
  flush();
  m_notes = readAllOn(workers);
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

const Note* NotesStore::note(const Uuid& id) const {
  auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& n) { return n.id == id; });
  return it == m_notes.end() ? nullptr : &*it;
}

bool NotesStore::store(Note note) {
  auto it = std::find_if(m_notes.begin(), m_notes.end(), [&](const Note& n) { return n.id == note.id; });
  if (it != m_notes.end()) {
    if (*it == note) return false;
    *it = std::move(note);
    changed.emit(ListChange{ListChange::Kind::changed, static_cast<std::size_t>(it - m_notes.begin()), 1});
  } else {
    m_notes.insert(m_notes.begin(), std::move(note));
    changed.emit(ListChange{ListChange::Kind::inserted, 0, 1});
  }
  return true;
}

void NotesStore::save(Note note) {
  auto bytes = note.fileText();
  auto file = Note::fileFor(note.id);
  Uuid id = note.id;
  if (!store(std::move(note))) return;
  m_writer->drop(id);
  std::lock_guard lock(m_writer->fileMutex);
  if (bytes) Storage::write(*bytes, file);
}

void NotesStore::saveInBackground(Note note, WorkerPool& workers) {
  if (!store(note)) return;
  auto file = Note::fileFor(note.id);
  if (!m_writer->put(std::move(note), std::move(file))) return;
  if (!workers.submit([writer = m_writer] { writer->drain(); })) m_writer->drain();
}

void NotesStore::flush() { m_writer->wait(); }

void NotesStore::deleteNote(const Uuid& id) {
  for (std::size_t i = m_notes.size(); i-- > 0;) {
    if (m_notes[i].id != id) continue;
    m_notes.erase(m_notes.begin() + static_cast<std::ptrdiff_t>(i));
    changed.emit(ListChange{ListChange::Kind::removed, i, 1});
  }
  m_writer->drop(id);
  std::lock_guard lock(m_writer->fileMutex);
  ::unlink(Note::fileFor(id).c_str());
}

}  // namespace vuro
