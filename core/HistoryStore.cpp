#include "core/HistoryStore.h"

#include <unistd.h>

#include <cerrno>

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

HistoryStore::~HistoryStore() {
  if (!m_saved) rewrite();
}

void HistoryStore::load() {
  m_entries.clear();
  m_unreadable.clear();
  m_saved = true;
  std::error_code ec;
  const bool present = std::filesystem::exists(std::filesystem::symlink_status(m_file, ec));
  auto text = files::readRegularFile(m_file, kMaxFileBytes);
  if (!text) {
    if (present) Log::write("history unreadable: " + text.failure().description());
    changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
    return;
  }
  // Each line is judged alone, so one damaged line (bad UTF-8 included) costs only itself.
  for (auto piece : Lines::nonEmpty(*text)) {
    auto parsed = json::parse(piece);
    auto entry = parsed ? Dictation::fromJson(*parsed) : Result<Dictation>(parsed.failure());
    if (entry)
      m_entries.push_back(std::move(*entry));
    else if (parsed || !torn(piece))
      m_unreadable.emplace_back(piece);
  }
  std::reverse(m_entries.begin(), m_entries.end());
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
}

HistoryStore& HistoryStore::shared() { return Services::shared().history(); }

void HistoryStore::append(Dictation entry) {
  m_entries.insert(m_entries.begin(), std::move(entry));
  changed.emit(ListChange{ListChange::Kind::inserted, 0, 1});
  // After a refused write the file lacks more than this entry: it is written whole.
  if (m_entries.size() <= kLimit && m_saved) {
    if (auto bytes = line(m_entries.front())) settle(Storage::append(*bytes, m_file));
    return;
  }
  if (m_entries.size() <= kLimit) return rewrite();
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
  settle(Storage::write(bytes, m_file));
}

void HistoryStore::settle(const Result<void>& written) {
  if (written.ok() != m_saved) Log::write(written ? "history saved" : "history not saved: " + written.failure().description());
  m_saved = written.ok();
}

void HistoryStore::clear() {
  m_entries.clear();
  m_unreadable.clear();
  changed.emit(ListChange{ListChange::Kind::reset, 0, 0});
  if (!m_remove(m_file)) {
    // A history that cannot be removed must not come back at the next start: empty it,
    // in place when even the atomic replacement is refused.
    if (!Storage::write("", m_file)) (void)::truncate(m_file.c_str(), 0);
    auto left = files::readRegularFile(m_file, kMaxFileBytes);
    return settle(left && left->empty() ? Result<void>() : Failure::system("The history cannot be removed"));
  }
  settle({});
}

}  // namespace vuro
