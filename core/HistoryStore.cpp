#include "core/HistoryStore.h"

#include <unistd.h>

#include <cerrno>

#include "core/Files.h"
#include "core/Lines.h"
#include "core/Services.h"
#include "core/Storage.h"

namespace vuro {
namespace {

Result<std::string> line(const Dictation& d) {
  auto text = json::write(d.toJson(), {.pretty = false, .escapeSlash = true});
  if (!text) return text;
  return *text + "\n";
}

}  // namespace

bool HistoryStore::removeFile(const std::filesystem::path& file) {
  return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

HistoryStore::HistoryStore(std::filesystem::path file, RemoveFile remove)
    : m_file(std::move(file)), m_remove(std::move(remove)) {}

void HistoryStore::load() {
  m_entries.clear();
  m_unreadable.clear();
  auto text = files::readAll(m_file);
  if (!text) {
    changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
    return;
  }
  // Each line is judged alone, so one damaged line (bad UTF-8 included) costs only itself.
  for (auto piece : Lines::nonEmpty(*text)) {
    auto parsed = json::parse(piece);
    auto entry = parsed ? Dictation::fromJson(*parsed) : Result<Dictation>(parsed.failure());
    if (entry)
      m_entries.push_back(std::move(*entry));
    else
      m_unreadable.emplace_back(piece);
  }
  std::reverse(m_entries.begin(), m_entries.end());
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

HistoryStore& HistoryStore::shared() { return Services::shared().history(); }

void HistoryStore::append(Dictation entry) {
  m_entries.insert(m_entries.begin(), std::move(entry));
  changed.emit(ListChange{ListChange::Kind::inserted, 0, 1});
  if (m_entries.size() <= kLimit) {
    if (auto bytes = line(m_entries.front())) Storage::append(*bytes, m_file);
    return;
  }
  std::size_t extra = m_entries.size() - kLimit;
  m_entries.resize(kLimit);
  changed.emit(ListChange{ListChange::Kind::removed, kLimit, extra});
  rewrite();
}

void HistoryStore::rewrite() {
  std::string bytes;
  for (const auto& raw : m_unreadable) bytes += raw + "\n";
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (auto l = line(*it)) bytes += *l;
  Storage::write(bytes, m_file);
}

void HistoryStore::clear() {
  m_entries.clear();
  m_unreadable.clear();
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
  if (!m_remove(m_file)) {
    // A history that cannot be removed must not come back at the next start: empty it,
    // in place when even the atomic replacement is refused.
    Storage::write("", m_file);
    if (auto left = files::readAll(m_file); left && !left->empty()) (void)::truncate(m_file.c_str(), 0);
  }
}

}  // namespace vuro
