#include "bench/crash/Writer.h"

#include <time.h>
#include <unistd.h>

#include <string>

#include "core/Files.h"
#include "core/Lines.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"

namespace vuro::crash {
namespace {

class Reporter {
 public:
  explicit Reporter(int fd) : m_fd(fd) {}
  // One short write per line: the pipe keeps it whole, and what was written before the kill
  // reaches the probe. The time rides along (CLOCK_MONOTONIC, the same in both processes), so
  // the probe learns how long a write takes without watching it.
  void say(char what, std::uint64_t a) { send(std::string(1, what) + " " + std::to_string(a)); }
  void ready(std::uint64_t first, std::uint64_t version) {
    send("R " + std::to_string(first) + " " + std::to_string(version));
  }
  void failed(std::uint64_t n, const Failure& failure) {
    (void)files::writeAll(m_fd, "F " + std::to_string(n) + " " + failure.description() + "\n");
  }

 private:
  void send(std::string line) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    line += " " + std::to_string(static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec)) + "\n";
    if (!files::writeAll(m_fd, line)) ::_exit(3);
  }

  int m_fd;
};

Services::Options options() {
  Services::Options o;
  o.device = {ServerClient::deviceIDFor("0C4A5E00-0000-4000-8000-000000000000"), "Crash probe"};
  o.workerThreads = 2;
  return o;
}

[[noreturn]] void writeNotes(Kind kind, Reporter& report) {
  ManualExecutor executor;
  Services services(executor, options());
  services.load();
  auto& store = services.notes();
  std::uint64_t n = 0;
  if (const Note* stored = store.note(noteId(kind))) n = versionOfNote(*stored).value_or(0);
  if (n == 0) {
    store.save(noteVersion(kind, ++n));
    if (!store.saved(noteId(kind))) ::_exit(4);
  }
  report.ready(n, n);
  for (;;) {
    // Made before the write begins: the kill is to land in the program's work, not the probe's.
    Note next = noteVersion(kind, ++n);
    report.say('B', n);
    if (kind == Kind::noteLive) {
      // The recording's path: the file is written on a worker while the next segments come,
      // and a save still waiting is replaced by the next one.
      store.saveInBackground(std::move(next), services.workers());
      if (n % 4 == 0) {
        store.flush();
        report.say('D', n);
      }
    } else {
      store.save(std::move(next));
      report.say('D', n);
    }
    executor.runUntilIdle();
  }
}

[[noreturn]] void writeHistory(Kind kind, Reporter& report) {
  ManualExecutor executor;
  Services services(executor, options());
  services.load();
  auto& store = services.history();
  const auto& entries = store.entries();
  std::uint64_t top = entries.empty() ? 0 : indexOfEntry(entries.front()).value_or(0);
  if (kind == Kind::historyAppend && entries.size() >= 900) {
    // Kept short of the limit, so every write of this kind is an append.
    store.clear();
  }
  if (entries.empty()) store.append(historyEntry(++top));
  // At the limit every append drops the oldest line and rewrites the file whole.
  if (kind == Kind::historyRewrite)
    while (entries.size() < HistoryStore::kLimit) store.append(historyEntry(++top));
  store.flush();
  if (!store.saved()) ::_exit(4);
  report.ready(indexOfEntry(entries.back()).value_or(0), top);
  for (;;) {
    Dictation next = historyEntry(++top);
    report.say('B', top);
    store.append(std::move(next));
    store.flush();
    if (!store.saved()) ::_exit(4);
    report.say('D', top);
    executor.runUntilIdle();
  }
}

template <class Read, class Write>
[[noreturn]] void writeFile(Reporter& report, Read read, Write write) {
  std::uint64_t n = read().value_or(0);
  if (n == 0) {
    if (auto w = write(++n); !w) {
      report.failed(n, w.failure());
      ::_exit(4);
    }
  }
  report.ready(n, n);
  for (;;) {
    ++n;
    report.say('B', n);
    if (auto w = write(n); !w) {
      report.failed(n, w.failure());
      ::_exit(4);
    }
    report.say('D', n);
  }
}

std::optional<std::uint64_t> lastLogLine() {
  auto text = files::readRegularFile(Log::file(), std::size_t{1} << 30);
  if (!text) return std::nullopt;
  // Other lines of the program's come between the probe's.
  std::optional<std::uint64_t> last;
  for (auto line : Lines::nonEmpty(*text))
    if (auto n = versionOfLogLine(line)) last = n;
  return last;
}

}  // namespace

int runWriter(Kind kind, int reportFd) {
  Reporter report(reportFd);
  if (isNote(kind)) writeNotes(kind, report);
  if (isHistory(kind)) writeHistory(kind, report);
  switch (kind) {
    case Kind::config:
      writeFile(
          report,
          []() -> std::optional<std::uint64_t> {
            auto c = Config::load();
            return c ? versionOfConfig(*c) : std::nullopt;
          },
          [](std::uint64_t n) { return configVersion(n).write(); });
    case Kind::account:
      writeFile(
          report,
          []() -> std::optional<std::uint64_t> {
            auto a = AccountFile::read();
            return a ? versionOfAccount(*a) : std::nullopt;
          },
          [](std::uint64_t n) { return accountVersion(n).write(); });
    case Kind::log:
      writeFile(report, lastLogLine, [](std::uint64_t n) {
        Log::write(logMessage(n));
        Log::flush();
        return Result<void>();
      });
    default: break;
  }
  return 2;
}

}  // namespace vuro::crash
