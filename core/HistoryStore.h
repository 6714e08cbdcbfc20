#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Dictation.h"
#include "core/ListChange.h"
#include "core/Signal.h"
#include "core/async/Executor.h"
#include "core/async/WorkerPool.h"

namespace vuro {

// The dictation history: history.jsonl in memory, newest first, at most 1000 after an append.
// A write the disk refuses leaves the history unsaved: the next change and the store's end
// write the whole file again, until one succeeds. Main thread only; after writeOn() the file's
// work (the rewrite of up to 1000 lines, its fsync and rename) happens on the workers, one
// write at a time in the order of the changes, the entries changing at once.
class HistoryStore {
 public:
  static constexpr std::size_t kLimit = 1000;
  // A larger file, or one that is no regular file, reads as an empty history.
  static constexpr std::size_t kMaxFileBytes = 256u << 20;

  // Removes a file; false when it is still there afterwards (tests script failures).
  using RemoveFile = std::function<bool(const std::filesystem::path&)>;
  static bool removeFile(const std::filesystem::path& file);

  // Empty until load().
  explicit HistoryStore(std::filesystem::path file, RemoveFile remove = &HistoryStore::removeFile);
  // Writes what is still unsaved.
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;
  // The store of the program's Services, over the data folder's history.jsonl (main thread only).
  static HistoryStore& shared();

  // From now on the file is written on `workers`, and `written` is told on `executor` (both
  // outlive the store, or the pool is shut down first).
  void writeOn(WorkerPool& workers, Executor& executor);
  // Waits until every write asked for has landed or been refused.
  void flush();

  // Reads the file, replacing what the store held; a missing or unreadable file gives an
  // empty history. Writes still under way land first.
  void load();

  const std::vector<Dictation>& entries() const { return m_entries; }
  const std::filesystem::path& file() const { return m_file; }
  void append(Dictation entry);
  // Removes the file (or empties it) before it returns, on this thread.
  void clear();
  // False while the file lacks a change that the disk refused (as far as the writes that
  // have landed tell).
  bool saved() const;

  Signal<ListChange> changed;
  // Each write's outcome, true when it landed, false when the disk refused it: at once when the
  // store writes on this thread, else from the executor once it is known.
  Signal<bool> written;

  struct Writer;

 private:
  // Has the writer take what changed, on the workers or here.
  void write();

  std::filesystem::path m_file;
  std::vector<Dictation> m_entries;
  std::shared_ptr<Writer> m_writer;  // shared with the write jobs in flight
  WorkerPool* m_workers = nullptr;
};

}  // namespace vuro
