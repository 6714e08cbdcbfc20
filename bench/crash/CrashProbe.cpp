// Kills a process of the program's own file writes with SIGKILL at random moments and checks
// what is left on disk: every file whole (the old version or the new, never torn, empty or
// gone), the modes kept, and no temporary copy left once the start-up sweep has run.
//   vuro_crash_probe --dir FOLDER [--kills N] [--kinds a,b,...] [--seed S]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <stdexcept>
#include <vector>

#include "bench/crash/Versions.h"
#include "bench/crash/Writer.h"
#include "core/Files.h"
#include "core/Lines.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Services.h"
#include "core/async/ManualExecutor.h"

extern char** environ;

namespace vuro::crash {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kReportFd = 3;

// The lines a writer reported, up to a moment.
struct Progress {
  std::uint64_t first = 0;    // the oldest history entry when it began
  std::uint64_t version = 0;  // on disk when it began
  std::uint64_t begun = 0;    // the last write started
  std::uint64_t done = 0;     // the last write known to have landed
  std::uint64_t writes = 0;   // started
  std::uint64_t readyAt = 0, doneAt = 0;  // CLOCK_MONOTONIC nanoseconds
  std::vector<std::string> failures;
  bool ready = false;
};

class WriterProcess {
 public:
  WriterProcess(const std::string& exe, Kind kind, const fs::path& home) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + files::errnoText(errno));
    // Its write end must not already be the number it is given in the child.
    int out = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    ::close(ends[1]);
    m_fd = ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, kReportFd);
    std::string name(nameOf(kind));
    std::string homeText = home.string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>("--writer"), name.data(),
                            const_cast<char*>("--home"), homeText.data(), nullptr};
    int spawned = ::posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out);
    if (spawned != 0) throw std::runtime_error("cannot start the writer: " + files::errnoText(spawned));
  }
  ~WriterProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_fd);
  }

  // Reads reports until the writer is ready; false when it ended first or took too long.
  bool awaitReady(Progress& p, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (!p.ready) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd pfd{m_fd, POLLIN, 0};
      if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
      if (!readSome(p)) return false;
    }
    return true;
  }

  // SIGKILL, then every report it made before it died.
  int kill(Progress& p) {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    while (readSome(p)) {
    }
    return status;
  }

 private:
  bool readSome(Progress& p) {
    char buffer[65536];
    ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    m_pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, end + 1)) {
      std::string line = m_pending.substr(0, end);
      unsigned long long a = 0, b = 0, t = 0;
      if (std::sscanf(line.c_str(), "R %llu %llu %llu", &a, &b, &t) == 3) {
        p.first = a;
        p.version = p.begun = p.done = b;
        p.readyAt = p.doneAt = t;
        p.ready = true;
      } else if (std::sscanf(line.c_str(), "B %llu %llu", &a, &t) == 2) {
        p.begun = a;
        ++p.writes;
      } else if (std::sscanf(line.c_str(), "D %llu %llu", &a, &t) == 2) {
        p.done = a;
        p.doneAt = t;
      } else {
        p.failures.push_back(line);
      }
    }
    return true;
  }

  pid_t m_pid = -1;
  int m_fd = -1;
  std::string m_pending;
};

std::uint64_t monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void sleepUntil(std::uint64_t at) {
  const timespec when{static_cast<time_t>(at / 1000000000u), static_cast<long>(at % 1000000000u)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

// Sees the temporary copies of atomic writes made, so that a kill can be aimed at the short
// span between a copy's creation and its rename, where atomicity is at stake.
class CopyWatch {
 public:
  explicit CopyWatch(const std::vector<fs::path>& folders) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    for (const auto& folder : folders) ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE);
  }
  ~CopyWatch() { ::close(m_fd); }
  CopyWatch(const CopyWatch&) = delete;
  CopyWatch& operator=(const CopyWatch&) = delete;

  // Waits until a copy is made; its name, or none by the deadline.
  std::optional<std::string> created(std::uint64_t deadline) {
    std::optional<std::string> name;
    while (!name && read(deadline, [&](const inotify_event& e) {
      if ((e.mask & IN_CREATE) && files::temporaryOf(e.name)) name = e.name;
    })) {
    }
    return name;
  }
 private:
  // Handles the events that come before the deadline; false once it has passed.
  template <class Handle>
  bool read(std::uint64_t deadline, Handle handle) {
    const std::uint64_t now = monotonicNow();
    if (now >= deadline) return false;
    pollfd pfd{m_fd, POLLIN, 0};
    const auto ms = static_cast<int>((deadline - now + 999999) / 1000000);
    if (::poll(&pfd, 1, ms) <= 0) return monotonicNow() < deadline;
    alignas(inotify_event) char buffer[16384];
    ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len > 0) handle(*e);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
    return true;
  }

  int m_fd;
};

struct Tally {
  std::uint64_t kills = 0, inFlight = 0, landed = 0, kept = 0;
  std::uint64_t torn = 0, lost = 0, modeFaults = 0, writeFailures = 0;
  std::uint64_t leftovers = 0, killsLeavingLeftovers = 0, leftoversAfterSweep = 0;
  std::uint64_t tornLinesDropped = 0;
  double secondsWriting = 0;
  std::uint64_t writes = 0;
  std::uint64_t aimed = 0;  // kills aimed at a copy's life
  double aimSpan = 0;        // seconds after a copy's creation over which they are drawn
};

// The kinds whose writes go through a temporary copy and a rename.
bool writesCopies(Kind kind) { return kind != Kind::historyAppend && kind != Kind::log; }

// What writes cut short leave: temporary copies of any file, in the folders the program writes.
std::vector<fs::path> temporaries() {
  std::vector<fs::path> out;
  for (const auto& folder : {paths::appData(), Note::folder()})
    for (const auto& entry : files::listFolder(folder))
      if (files::temporaryOf(entry.filename().string())) out.push_back(entry);
  return out;
}

// The files the program makes 0600 that exist now, with the copies being written.
std::vector<fs::path> privateFiles() {
  std::vector<fs::path> out = temporaries();
  for (const auto& file : {Config::file(), AccountFile::file(), paths::appData() / "history.jsonl", Log::file()})
    if (fs::exists(fs::symlink_status(file))) out.push_back(file);
  for (const auto& note : files::listFolder(Note::folder(), ".json")) out.push_back(note);
  return out;
}

void backdate(const fs::path& file, std::chrono::seconds by) {
  timespec when{};
  ::clock_gettime(CLOCK_REALTIME, &when);
  when.tv_sec -= static_cast<time_t>(by.count());
  const timespec both[2] = {when, when};
  ::utimensat(AT_FDCWD, file.c_str(), both, AT_SYMLINK_NOFOLLOW);
}

Services::Options servicesOptions() {
  Services::Options o;
  o.device = {ServerClient::deviceIDFor("0C4A5E00-0000-4000-8000-000000000000"), "Crash probe"};
  o.workerThreads = 2;
  return o;
}

// The outcome of one kill: the version found, or what was wrong.
struct Found {
  std::uint64_t version = 0;
  std::string fault;  // empty when the file is whole
  bool lost = false;
};

bool present(const fs::path& file) { return fs::exists(fs::symlink_status(file)); }

Found checkNote(Kind kind, Services& services) {
  const auto file = Note::fileFor(noteId(kind));
  if (!present(file)) return {0, "the note's file is gone", true};
  if (!services.notes().entry(noteId(kind))) return {0, "the note's file does not decode (the store does not list it)"};
  const Note* note = services.notes().note(noteId(kind));
  auto tree = Note::readFile(file);
  if (!note || !tree) return {0, "the note's file does not decode"};
  auto n = versionOfNote(*note);
  if (!n || !(*note == noteVersion(kind, *n))) return {0, "the note is none of the versions written"};
  if (!(*tree == *note)) return {0, "the tree reader and the store's reader disagree"};
  return {*n, {}};
}

Found checkHistory(Services& services, const Progress& p, Tally& tally) {
  const auto file = services.history().file();
  if (!present(file)) return {0, "history.jsonl is gone", true};
  const auto& entries = services.history().entries();
  if (entries.empty()) return {0, "the history reads as empty"};
  auto top = indexOfEntry(entries.front());
  if (!top) return {0, "the newest entry is not one written"};
  const std::uint64_t expected = std::min<std::uint64_t>(HistoryStore::kLimit, *top - p.first + 1);
  if (*top < p.first || entries.size() != expected)
    return {0, "the history holds " + std::to_string(entries.size()) + " entries, not " + std::to_string(expected)};
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!sameEntry(entries[i], historyEntry(*top - i))) return {0, "entry " + std::to_string(i) + " is not as written"};
  // A line the crash cut short is dropped by the reader, as designed; counted apart.
  if (auto text = files::readRegularFile(file, HistoryStore::kMaxFileBytes)) {
    auto lines = Lines::nonEmpty(*text);
    if (std::any_of(lines.begin(), lines.end(), [](auto line) { return !json::parse(line); })) ++tally.tornLinesDropped;
  }
  return {*top, {}};
}

Found checkConfig() {
  if (!present(Config::file())) return {0, "config.json is gone", true};
  auto config = Config::load();
  if (!config) return {0, "config.json does not load: " + config.failure().description()};
  auto n = versionOfConfig(*config);
  if (!n || !(*config == configVersion(*n))) return {0, "config.json is none of the versions written"};
  return {*n, {}};
}

Found checkAccount() {
  if (!present(AccountFile::file())) return {0, "account.json is gone", true};
  auto account = AccountFile::read();
  if (!account) return {0, "account.json does not read"};
  auto n = versionOfAccount(*account);
  if (!n || !(*account == accountVersion(*n))) return {0, "account.json is none of the versions written"};
  return {*n, {}};
}

Found checkLog() {
  if (!present(Log::file())) return {0, "Vuro.log is gone", true};
  auto text = files::readRegularFile(Log::file(), std::size_t{1} << 30);
  if (!text) return {0, "Vuro.log does not read: " + text.failure().description()};
  if (text->empty() || text->back() != '\n') return {0, "Vuro.log ends in a torn line"};
  std::uint64_t last = 0;
  for (auto line : Lines::nonEmpty(*text)) {
    auto n = versionOfLogLine(line);
    // The checker's own start logs too; a probe line cut short and glued to the next one
    // shows as a gap in the numbers or as a line holding two.
    if (!n && line.find("probe line") == std::string_view::npos && line.size() > 20 && line[19] == 'Z') continue;
    if (!n || *n != last + 1) return {0, "a log line is torn or out of order: " + std::string(line.substr(0, 80))};
    last = *n;
  }
  return {last, {}};
}

// Runs one kill of the kind: returns false on a fault.
bool trial(const std::string& exe, Kind kind, const fs::path& home, std::mt19937_64& random, double& window,
           std::uint64_t& onDisk, Tally& tally) {
  Progress p;
  bool aimedKill = false;
  {
    WriterProcess writer(exe, kind, home);
    if (!writer.awaitReady(p, std::chrono::seconds(600))) {
      std::printf("  the %s writer did not start\n", std::string(nameOf(kind)).c_str());
      return false;
    }
    if (tally.kills > 0 && p.version != onDisk) {
      std::printf("  FAULT %s: the writer found version %llu, the check %llu\n", std::string(nameOf(kind)).c_str(),
                  static_cast<unsigned long long>(p.version), static_cast<unsigned long long>(onDisk));
      return false;
    }
    // The writer writes one version after another from its ready report on: a moment drawn
    // over a few of its writes falls anywhere in one of them. Every other kill of a kind that
    // writes copies is drawn over the life of a copy instead, from its creation.
    std::uniform_real_distribution<double> delay(0, 1);
    const bool aim = writesCopies(kind) && tally.kills % 2 == 1;
    if (aim && tally.aimSpan == 0) tally.aimSpan = std::max(window, 0.001);
    if (!aim) {
      sleepUntil(p.readyAt + static_cast<std::uint64_t>(delay(random) * window * 1e9));
    } else {
      // Drawn over a span that follows the copies' life: longer when the last aimed kill
      // left its copy, shorter when the copy was renamed first, so about half land either side.
      CopyWatch watch({paths::appData(), Note::folder()});
      if (watch.created(monotonicNow() + static_cast<std::uint64_t>((2 * window + 1) * 1e9))) {
        sleepUntil(monotonicNow() + static_cast<std::uint64_t>(delay(random) * tally.aimSpan * 1e9));
        ++tally.aimed;
        aimedKill = true;
      }
    }
    const int status = writer.kill(p);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      std::printf("  FAULT %s: the writer ended by itself (status %d) before the kill\n", std::string(nameOf(kind)).c_str(),
                  status);
      return false;
    }
  }
  if (p.done > p.version) {
    tally.secondsWriting += static_cast<double>(p.doneAt - p.readyAt) / 1e9;
    tally.writes += p.done - p.version;
  }
  // Until writes are seen to land, the window grows.
  window = tally.writes == 0 ? std::min(window * 1.5, 10.0)
                            : std::clamp(2 * tally.secondsWriting / static_cast<double>(tally.writes), 0.001, 10.0);
  ++tally.kills;
  tally.writeFailures += p.failures.size();
  for (const auto& f : p.failures) std::printf("  write refused: %s\n", f.c_str());
  if (p.begun > p.done) ++tally.inFlight;

  bool whole = true;
  auto fault = [&](const std::string& what) {
    std::printf("  FAULT %s kill %llu: %s (versions %llu..%llu in play)\n", std::string(nameOf(kind)).c_str(),
                static_cast<unsigned long long>(tally.kills), what.c_str(), static_cast<unsigned long long>(p.done),
                static_cast<unsigned long long>(p.begun));
    whole = false;
  };
  for (const auto& file : privateFiles()) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && (st.st_mode & 07777) != 0600) {
      ++tally.modeFaults;
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      fault(file.filename().string() + " has mode " + mode);
    }
  }
  auto left = temporaries();
  // Never past a couple of writes: where copies live most of the time, any moment finds one.
  if (aimedKill) tally.aimSpan = std::clamp(tally.aimSpan * (left.empty() ? 0.8 : 1.25), 0.0001, std::max(window, 0.001));
  tally.leftovers += left.size();
  if (!left.empty()) ++tally.killsLeavingLeftovers;
  // The sweep spares copies younger than its age, as a write going on now would be.
  for (const auto& file : left) backdate(file, Services::kLeftoverAge + std::chrono::seconds(60));

  Found found;
  {
    ManualExecutor executor;
    Services services(executor, servicesOptions());
    services.loadInBackground();
    services.workers().shutdown();
    executor.runUntilIdle();
    if (isNote(kind)) found = checkNote(kind, services);
    else if (isHistory(kind)) found = checkHistory(services, p, tally);
    else if (kind == Kind::config) found = checkConfig();
    else if (kind == Kind::account) found = checkAccount();
    else found = checkLog();
  }
  Log::flush();
  const auto swept = temporaries();
  tally.leftoversAfterSweep += swept.size();
  if (!swept.empty()) fault(std::to_string(swept.size()) + " temporary files outlived the sweep");

  if (found.lost) ++tally.lost;
  if (!found.fault.empty()) {
    if (!found.lost) ++tally.torn;
    fault(found.fault);
  } else if (found.version < p.done || found.version > p.begun) {
    ++tally.torn;
    fault("found version " + std::to_string(found.version));
  } else {
    if (p.begun > p.done) ++(found.version == p.begun ? tally.landed : tally.kept);
    onDisk = found.version;
  }
  return whole;
}

struct Options {
  std::uint64_t kills = 300;
  std::vector<Kind> kinds = allKinds();
  fs::path dir;
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
};

void row(const std::string& name, const Tally& t) {
  auto ms = [](double seconds, std::uint64_t count) { return count ? 1000 * seconds / static_cast<double>(count) : 0.0; };
  auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  std::printf("%-16s %6llu %6llu %7llu %5llu %5llu %5llu %5llu %5llu %7llu %7llu %6llu", name.c_str(), u(t.kills),
              u(t.aimed), u(t.inFlight), u(t.landed), u(t.kept), u(t.torn), u(t.lost), u(t.modeFaults), u(t.leftovers),
              u(t.killsLeavingLeftovers), u(t.leftoversAfterSweep));
  if (t.writes) std::printf(" %9.2f", ms(t.secondsWriting, t.writes));
  if (t.aimSpan > 0) std::printf(" %8.2f", 1000 * t.aimSpan);
  std::printf("\n");
}

int usage() {
  std::fprintf(stderr, "usage: vuro_crash_probe --dir FOLDER [--kills N] [--kinds a,b,...] [--seed S]\nkinds:");
  for (Kind k : allKinds()) std::fprintf(stderr, " %s", std::string(nameOf(k)).c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

int probe(const Options& options) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::mt19937_64 random(options.seed);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::printf("crash probe: %llu kills per kind, seed %llu, umask %03o, in %s\n",
              static_cast<unsigned long long>(options.kills), static_cast<unsigned long long>(options.seed),
              static_cast<unsigned>(mask), options.dir.c_str());
  std::printf("%-16s %6s %6s %7s %5s %5s %5s %5s %5s %7s %7s %6s %9s %8s\n", "kind", "kills", "aimed", "inwrite",
              "new", "old", "torn", "lost", "mode", "copies", "kills", "after", "write ms", "aim ms");
  std::printf("%-16s %6s %6s %7s %5s %5s %5s %5s %5s %7s %7s %6s\n", "", "", "", "", "", "", "", "", "", "left",
              "leaving", "sweep");
  Tally total;
  bool clean = true;
  for (Kind kind : options.kinds) {
    const fs::path home = options.dir / std::string(nameOf(kind));
    fs::create_directories(home);
    paths::setHomeForTesting(home);
    (void)files::createFolders(paths::logFolder(), fs::perms::owner_all);  // as the program's start does
    Tally tally;
    double window = 0.05;
    std::uint64_t onDisk = 0;
    while (tally.kills < options.kills) {
      const auto kills = tally.kills;
      if (trial(exe, kind, home, random, window, onDisk, tally)) continue;
      clean = false;
      // What follows would build on a damaged file, or on a writer that cannot start.
      if (tally.torn || tally.lost || tally.kills == kills) break;
    }
    row(std::string(nameOf(kind)), tally);
    std::fflush(stdout);
    if (tally.tornLinesDropped)
      std::printf("  %llu checks found a history line cut short by a kill (the reader drops it)\n",
                  static_cast<unsigned long long>(tally.tornLinesDropped));
    if (tally.writeFailures)
      std::printf("  %llu writes refused\n", static_cast<unsigned long long>(tally.writeFailures));
    for (std::uint64_t Tally::*f : {&Tally::kills, &Tally::aimed, &Tally::inFlight, &Tally::landed, &Tally::kept, &Tally::torn, &Tally::lost,
                    &Tally::modeFaults, &Tally::leftovers, &Tally::killsLeavingLeftovers, &Tally::leftoversAfterSweep})
      total.*f += tally.*f;
  }
  paths::setHomeForTesting({});
  row("total", total);
  std::printf("%s\n", clean ? "no torn, empty or lost file, every mode kept, no leftover after the sweep"
                            : "FAULTS FOUND (see above)");
  return clean ? 0 : 1;
}

}  // namespace
}  // namespace vuro::crash

int main(int argc, char** argv) {
  using namespace vuro::crash;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "--writer" && args[2] == "--home") {
    auto kind = kindNamed(args[1]);
    if (!kind) return usage();
    vuro::paths::setHomeForTesting(args[3]);
    ::umask(0);  // the least a user may have: the program must not rely on one
    return runWriter(*kind, kReportFd);
  }
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool value = i + 1 < args.size();
    if (args[i] == "--kills" && value) options.kills = std::stoull(args[++i]);
    else if (args[i] == "--seed" && value) options.seed = std::stoull(args[++i]);
    else if (args[i] == "--dir" && value) options.dir = args[++i];
    else if (args[i] == "--kinds" && value) {
      options.kinds.clear();
      std::string list = args[++i];
      for (std::size_t at = 0; at <= list.size();) {
        auto comma = std::min(list.find(',', at), list.size());
        auto kind = kindNamed(std::string_view(list).substr(at, comma - at));
        if (!kind) return usage();
        options.kinds.push_back(*kind);
        at = comma + 1;
      }
    } else {
      return usage();
    }
  }
  if (options.dir.empty()) return usage();
  return probe(options);
}
