// The notes server against input and folders meant to exhaust it: one very long line, long
// batches, long queries, and a folder of a few notes of nearly the largest size a note file may
// have. Each case runs in a server of its own, so that its peak memory is its own; the time is
// from the first byte sent to the last reply read.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Files.h"
#include "core/Json.h"
#include "core/Note.h"
#include "NoteCorpus.h"

namespace {

using namespace vuro::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Outcome {
  double seconds = 0;
  double peakMiB = 0;
  std::size_t replyLines = 0;
  std::string lastReply;
};

// Starts `vuro --mcp` with HOME at home, sends what `input` makes, from a thread of its own
// while the replies are read, and waits for the end. The input is made only after the fork, so
// that the server's peak memory does not count the benchmark's.
Outcome serve(const std::string& exe, const fs::path& home, const std::function<std::string()>& input) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    setenv("HOME", home.c_str(), 1);
    execl(exe.c_str(), exe.c_str(), "--mcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::thread writer([&] {
    (void)vuro::files::writeAll(in[1], input());
    close(in[1]);
  });
  Outcome o;
  std::string pending;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      ++o.replyLines;
      o.lastReply = pending.substr(0, std::min<std::size_t>(nl, 160));
      pending.erase(0, nl + 1);
    }
  }
  writer.join();
  close(out[0]);
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  o.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return o;
}

std::string call(int id, const char* name, const vuro::Json& arguments) {
  return vuro::Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                    {"params", {{"name", name}, {"arguments", arguments}}}}
             .dump() +
         "\n";
}

const std::string kPing = "{\"jsonrpc\":\"2.0\",\"id\":\"last\",\"method\":\"ping\"}\n";

fs::path emptyHome() {
  fs::path home = fs::temp_directory_path() / "vuro-mcp-bounds-empty";
  fs::create_directories(home / "Library/Application Support/Vuro/Notes");
  return home;
}

// Hour-long notes as the other benchmark makes them.
fs::path smallFolder() {
  fs::path home = fs::temp_directory_path() / "vuro-mcp-bounds-100";
  fs::path folder = home / "Library/Application Support/Vuro/Notes";
  if (fs::exists(home / "ready")) return home;
  fs::create_directories(folder);
  const auto words = vocabulary();
  for (int i = 0; i < 100; ++i) {
    std::mt19937 r(static_cast<unsigned>(i));
    vuro::Note n = makeNote(i, r, words, false);
    (void)vuro::files::writeAtomically(folder / (n.id.text() + ".json"), *n.fileText());
  }
  (void)vuro::files::writeAtomically(home / "ready", "");
  return home;
}

// `count` notes of about `megabytes` MB each: a transcript of many hours.
fs::path largeFolder(int count, int megabytes, std::string& someId) {
  fs::path home = fs::temp_directory_path() / ("vuro-mcp-bounds-" + std::to_string(count) + "x" + std::to_string(megabytes));
  fs::path folder = home / "Library/Application Support/Vuro/Notes";
  if (!fs::exists(home / "ready")) {
    // Made in a child, so that the benchmark's own memory stays small for the servers it forks.
    pid_t pid = fork();
    if (pid == 0) {
      fs::remove_all(home);
      fs::create_directories(folder);
      const auto words = vocabulary();
      std::mt19937 r(7);
      vuro::Note big = makeNote(0, r, words, false);
      const auto hour = big.segments;
      const std::size_t hourBytes = big.fileText()->size();
      const std::size_t target = std::min<std::size_t>(static_cast<std::size_t>(megabytes) * 1000000, vuro::Note::kMaxFileBytes - (1u << 20));
      const std::size_t hours = std::max<std::size_t>(1, target / hourBytes);
      for (std::size_t h = 1; h < hours; ++h)
        for (auto s : hour) {
          s.start += 3600.0 * static_cast<double>(h);
          big.segments.push_back(std::move(s));
        }
      big.duration = 3600.0 * static_cast<double>(hours);
      for (int i = 0; i < count; ++i) {
        big.id = vuro::Uuid::random();
        big.title = "Long meeting " + std::to_string(i);
        (void)vuro::files::writeAtomically(folder / (big.id.text() + ".json"), *big.fileText());
      }
      (void)vuro::files::writeAtomically(home / "ready", "");
      _exit(0);
    }
    int status;
    waitpid(pid, &status, 0);
  }
  someId = fs::directory_iterator(folder)->path().stem().string();
  return home;
}

void row(const std::string& what, const Outcome& o) {
  std::printf("| %s | %.2f | %.0f | %zu | %s |\n", what.c_str(), o.seconds, o.peakMiB, o.replyLines, o.lastReply.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VURO_EXE
  std::string exe = argc > 1 ? argv[1] : VURO_EXE;
#else
  if (argc < 2) {
    std::fprintf(stderr, "usage: vuro_mcp_bounds_bench path/to/vuro [large-note-MB]\n");
    return 2;
  }
  std::string exe = argv[1];
#endif
  const int largeMB = argc > 2 ? std::atoi(argv[2]) : 250;
  std::printf("| case | seconds | peak MiB | reply lines | last reply (cut) |\n|---|---|---|---|---|\n");

  const fs::path empty = emptyHome();
  for (int mb : {25, 50, 100, 200})
    row("one line of " + std::to_string(mb) + " MB, then a ping", serve(exe, empty, [mb] { return std::string(std::size_t(mb) << 20, 'x') + "\n" + kPing; }));

  auto batchOf = [](int size, const std::string& member) {
    std::string batch = "[";
    for (int i = 0; i < size; ++i) batch += (i ? "," : "") + member;
    return batch + "]\n" + kPing;
  };
  for (int size : {100, 1000, 10000, 100000})
    row("a batch of " + std::to_string(size) + " pings, then a ping",
        serve(exe, empty, [&] { return batchOf(size, "{\"id\":1,\"method\":\"ping\"}"); }));
  const fs::path small = smallFolder();
  std::string list = call(1, "list_notes", vuro::Json::object());
  list.pop_back();
  for (int size : {100, 1000})
    row("a batch of " + std::to_string(size) + " list_notes over 100 notes, then a ping",
        serve(exe, small, [&] { return batchOf(size, list); }));

  for (int mb : {1, 2, 3, 25, 100}) {
    auto query = [mb] {
      std::string q;
      std::mt19937 r(3);
      const auto words = vocabulary();
      while (q.size() < (std::size_t(mb) << 20)) q += words[r() % words.size()] + " ";
      return call(1, "search_notes", {{"query", q}}) + kPing;
    };
    row("search_notes for a query of " + std::to_string(mb) + " MB over 100 notes, then a ping", serve(exe, small, query));
  }

  std::string id;
  {
    // Enough files for every reading thread, each larger than a sixteenth of the budget.
    const fs::path many = largeFolder(256, 16, id);
    auto one = [](std::string line) { return [line] { return line; }; };
    row("256 notes of 16 MB: list_notes", serve(exe, many, one(call(1, "list_notes", vuro::Json::object()))));
    row("256 notes of 16 MB: search_notes common word", serve(exe, many, one(call(1, "search_notes", {{"query", kCommon}}))));
  }
  const fs::path large = largeFolder(16, largeMB, id);
  const std::string label = "16 notes of " + std::to_string(largeMB) + " MB: ";
  auto one = [](std::string line) { return [line] { return line; }; };
  row(label + "list_notes", serve(exe, large, one(call(1, "list_notes", vuro::Json::object()))));
  row(label + "search_notes common word", serve(exe, large, one(call(1, "search_notes", {{"query", kCommon}}))));
  row(label + "search_notes rare word", serve(exe, large, one(call(1, "search_notes", {{"query", kRare}}))));
  row(label + "get_note part 1", serve(exe, large, one(call(1, "get_note", {{"id", id}}))));
  row(label + "get_note part 200", serve(exe, large, one(call(1, "get_note", {{"id", id}, {"part", 200}}))));
  return 0;
}
