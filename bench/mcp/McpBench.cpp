// Generates note folders of 100, 1,000 and 10,000 hour-long notes, mostly ASCII and mixed-script,
// runs the notes server's calls through a real `vuro --mcp` over a pipe, on all cores and pinned to
// one, and prints each call's time next to `grep -rliF` of the same word over the same folder,
// measured in the same run, plus the server's peak memory.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

constexpr int kRuns = 5;

fs::path prepare(int count, bool mixed) {
  fs::path home = fs::temp_directory_path() / ((mixed ? "vuro-mcp-bench-mixed-" : "vuro-mcp-bench-") + std::to_string(count));
  fs::path folder = home / "Library/Application Support/Vuro/Notes";
  if (fs::exists(home / "ready")) return home;
  fs::remove_all(home);
  fs::create_directories(folder);
  const auto words = vocabulary();
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = static_cast<int>(t); i < count; i += static_cast<int>(threads)) {
        std::mt19937 r(static_cast<unsigned>(i));
        vuro::Note n = makeNote(i, r, words, mixed);
        std::string text = *n.fileText();
        if (i % 500 == 250) text.resize(text.size() / 2);  // a few that fail to decode
        (void)vuro::files::writeAtomically(folder / (n.id.text() + ".json"), text);
      }
    });
  }
  for (auto& t : pool) t.join();
  (void)vuro::files::writeAtomically(home / "ready", "");
  return home;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The processor that pinned runs use: the last one this process may run on.
int lastProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

// In a child before exec: what `taskset -c cpu` does; a negative cpu leaves every core.
void pinTo(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// grep -rliF word folder, its output thrown away; wall seconds.
double grepOnce(const std::string& word, const fs::path& folder, int cpu) {
  std::string dir = folder.string();
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    pinTo(cpu);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("grep", "grep", "-rliF", word.c_str(), dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  int status;
  waitpid(pid, &status, 0);
  return seconds(start, Clock::now());
}

class Server {
 public:
  Server(const std::string& exe, const fs::path& home, int cpu) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    m_pid = fork();
    if (m_pid == 0) {
      pinTo(cpu);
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
    m_in = in[1];
    m_out = out[0];
  }
  // Sends one request and waits for its reply line.
  std::string call(const std::string& line) {
    std::string request = line + "\n";
    if (write(m_in, request.data(), request.size()) != static_cast<ssize_t>(request.size())) std::abort();
    for (;;) {
      auto nl = m_pending.find('\n');
      if (nl != std::string::npos) {
        std::string reply = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        return reply;
      }
      char buffer[65536];
      ssize_t n = read(m_out, buffer, sizeof buffer);
      if (n <= 0) std::abort();
      m_pending.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Ends the server; its peak resident memory in MiB.
  double finish() {
    close(m_in);
    int status;
    rusage usage{};
    wait4(m_pid, &status, 0, &usage);
    close(m_out);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
  }

 private:
  pid_t m_pid;
  int m_in, m_out;
  std::string m_pending;
};

std::string toolCall(const char* name, const vuro::Json& arguments) {
  static int id = 0;
  return vuro::Json{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"},
                    {"params", {{"name", name}, {"arguments", arguments}}}}.dump();
}

struct Case {
  std::string name;
  vuro::Json request;  // tool name and arguments
  std::string grepWord;  // the word grep looks for in the same folder
};

struct Figures {
  double mine = 0, grep = 0;  // median seconds; grep < 0 when there is none
  std::string answer;
};

std::string describe(const std::string& reply) {
  vuro::Json r = vuro::Json::parse(reply)["result"];
  std::string text = r["content"][0]["text"];
  if (r["isError"] == true) return "refused: " + text;
  if (text.starts_with("{")) return "total " + std::to_string(vuro::Json::parse(text)["total"].get<int>());
  return std::to_string(text.size()) + " bytes";
}

// Every case through one server (pinned to cpu, or on all cores), each timed kRuns times after
// a warm-up, in turn with grep of the same word; and the server's peak memory.
std::vector<Figures> measure(const std::string& exe, const fs::path& home, const std::vector<Case>& cases, int cpu,
                             double& peak) {
  fs::path folder = home / "Library/Application Support/Vuro/Notes";
  Server server(exe, home, cpu);
  server.call(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  std::vector<Figures> out;
  for (const auto& c : cases) {
    std::string request = toolCall(c.request["name"].get<std::string>().c_str(), c.request["arguments"]);
    Figures f;
    f.answer = describe(server.call(request));  // warm-up, and the answer to show
    std::vector<double> mine, theirs;
    for (int run = 0; run < kRuns; ++run) {
      auto start = Clock::now();
      server.call(request);
      mine.push_back(seconds(start, Clock::now()));
      if (!c.grepWord.empty()) theirs.push_back(grepOnce(c.grepWord, folder, cpu));
    }
    f.mine = median(mine);
    f.grep = theirs.empty() ? -1 : median(theirs);
    out.push_back(f);
  }
  peak = server.finish();
  return out;
}

std::string milliseconds(double s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f", s * 1000);
  return buffer;
}

std::string ratio(double a, double b) {
  if (b <= 0) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2fx", a / b);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VURO_EXE
  std::string exe = argc > 1 ? argv[1] : VURO_EXE;
#else
  if (argc < 2) {
    std::fprintf(stderr, "usage: vuro_mcp_bench path/to/vuro [counts...]\n");
    return 2;
  }
  std::string exe = argv[1];
#endif
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 1000, 10000};
  setenv("LC_ALL", "C.UTF-8", 1);  // grep folds non-ASCII letters only in a UTF-8 locale
  // VURO_BENCH_CPU picks the processor of the pinned runs, say a quiet one on a shared machine.
  const char* chosen = std::getenv("VURO_BENCH_CPU");
  const int cpu = chosen ? std::atoi(chosen) : lastProcessor();

  std::printf("All cores, and pinned to processor %d (as taskset -c %d); grep pinned alike. Medians of %d runs.\n\n",
              cpu, cpu, kRuns);
  std::printf("| notes | folder | call | vuro ms | grep ms | ratio | vuro 1 core ms | grep 1 core ms | ratio | answer |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (int count : counts) {
    for (bool mixed : {false, true}) {
      fs::path home = prepare(count, mixed);
      const char* folderName = mixed ? "mixed" : "ASCII";
      // The id of the middle note (by listing) for get_note.
      std::string someId;
      int lastPart = 1;
      {
        Server server(exe, home, -1);
        vuro::Json listed = vuro::Json::parse(vuro::Json::parse(server.call(toolCall("list_notes", {{"limit", count}})))
                                                  ["result"]["content"][0]["text"].get<std::string>());
        someId = listed["notes"][listed["notes"].size() / 2]["id"];
        // Its real last part: part 1 says how many there are ("part 1 of N").
        std::string first =
            vuro::Json::parse(server.call(toolCall("get_note", {{"id", someId}})))["result"]["content"][0]["text"];
        auto of = first.find("(Transcript part 1 of ");
        if (of != std::string::npos) lastPart = std::atoi(first.c_str() + of + 22);
        server.finish();
      }
      auto tool = [](const char* name, vuro::Json arguments) { return vuro::Json{{"name", name}, {"arguments", arguments}}; };
      std::vector<Case> cases = {
          {"list_notes", tool("list_notes", vuro::Json::object()), kRare},
          {"search_notes rare", tool("search_notes", {{"query", kRare}}), kRare},
          {"search_notes common", tool("search_notes", {{"query", kCommon}}), kCommon},
          {"search_notes Cyrillic", tool("search_notes", {{"query", "\u0411\u042e\u0414\u0416\u0415\u0422"}}), kNonAscii},
      };
      if (mixed)
        cases.push_back({"search_notes rare Cyrillic",
                         tool("search_notes", {{"query", "\u043f\u043b\u043e\u0432\u0434\u0438\u0432"}}), kRareNonAscii});
      cases.push_back({"get_note part 1", tool("get_note", {{"id", someId}}), ""});
      cases.push_back({"get_note last part", tool("get_note", {{"id", someId}, {"part", lastPart}}), ""});
      double peakAll = 0, peakOne = 0;
      auto all = measure(exe, home, cases, -1, peakAll);
      auto one = measure(exe, home, cases, cpu, peakOne);
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const Figures &a = all[i], &o = one[i];
        std::string answer = a.answer == o.answer ? a.answer : a.answer + " / " + o.answer;
        std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", count, folderName, cases[i].name.c_str(),
                    milliseconds(a.mine).c_str(), a.grep < 0 ? "-" : milliseconds(a.grep).c_str(),
                    ratio(a.mine, a.grep).c_str(), milliseconds(o.mine).c_str(),
                    o.grep < 0 ? "-" : milliseconds(o.grep).c_str(), ratio(o.mine, o.grep).c_str(), answer.c_str());
      }
      std::printf("| %d | %s | peak memory (server) | %.0f MiB | | | %.0f MiB | | | |\n", count, folderName, peakAll,
                  peakOne);
      std::fflush(stdout);
    }
  }
  return 0;
}
