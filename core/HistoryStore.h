#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Dictation.h"
#include "core/ListChange.h"
#include "core/Signal.h"

namespace vuro {

// The dictation history: history.jsonl in memory, newest first, at most 1000 after an append.
// A write the disk refuses leaves the history unsaved: the next change and the store's end
// write the whole file again, until one succeeds.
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

  // Reads the file, replacing what the store held; a missing or unreadable file gives an
  // empty history.
  void load();

  const std::vector<Dictation>& entries() const { return m_entries; }
  const std::filesystem::path& file() const { return m_file; }
  void append(Dictation entry);
  void clear();
  // False while the file lacks a change that the disk refused.
  bool saved() const { return m_saved; }

  Signal<ListChange> changed;

 private:
  void rewrite();
  void settle(const Result<void>& written);

  std::filesystem::path m_file;
  RemoveFile m_remove;
  std::vector<Dictation> m_entries;
  // Lines that did not decode: kept as they were, so a rewrite never loses them; only lines cut
  // short by a crash (the start of a line and nothing more) are dropped.
  std::vector<std::string> m_unreadable;
  bool m_saved = true;
};

}  // namespace vuro
