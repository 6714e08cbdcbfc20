// Generates note folders of 100, 1,000 and 10,000 hour-long notes, runs the notes server's calls
// through a real `vuro --mcp` over a pipe and prints each call's time next to `grep -rliF` of
// the same word over the same folder, measured in the same run, plus the server's peak memory.
#include <fcntl.h>
#include <spawn.h>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSegments = 700;
constexpr int kRuns = 5;
const char* const kRare = "zanzibar";
const char* const kCommon = "budget";
const char* const kNonAscii = "\u0431\u044e\u0434\u0436\u0435\u0442";  // бюджет

std::vector<std::string> vocabulary() {
  std::vector<std::string> words = {"the", "and", "we", "to", "of", "a", "in", "that", "is", "for", "it", "on", "with",
                                    "this", "be", "are", "have", "will", "next", "week", "team", "plan", "release",
                                    "customer", "meeting", "think", "should", "could", "maybe", "yes", "no", "okay"};
  const char* syllables[] = {"ka", "lo", "mi", "ren", "to", "sa", "vi", "dor", "el", "nu", "pra", "qui", "ste", "an"};
  std::mt19937 r(7);
  for (int i = 0; i < 1500; ++i) {
    std::string w;
    for (int s = 0; s < 2 + static_cast<int>(r() % 2); ++s) w += syllables[r() % 14];
    words.push_back(w);
  }
  return words;
}

const std::vector<std::string> kOther = {"caf\u00e9", "na\u00efve", "Zo\u00eb", "\u0441\u0440\u0435\u0449\u0430",
                                         "\u043f\u0440\u043e\u0435\u043a\u0442", "\u0434\u043e\u0433\u043e\u0432\u043e\u0440",
                                         kNonAscii, "Stra\u00dfe", "\u00fcber"};

// One hour: about 700 segments of 8 to 20 words, one in twenty with non-ASCII words.
vuro::Note makeNote(int index, std::mt19937& r, const std::vector<std::string>& words) {
  vuro::Note n;
  n.title = "Meeting " + std::to_string(index);
  n.created = vuro::Date{700000000.0 + index * 3600.0};
  n.duration = 3600;
  n.summary = "The team talked about the budget and the release.\nNext steps follow.";
  n.thoughts = "Remember the budget numbers";
  for (int s = 0; s < kSegments; ++s) {
    std::string text;
    int count = 8 + static_cast<int>(r() % 13);
    bool other = r() % 20 == 0;
    for (int w = 0; w < count; ++w) {
      if (!text.empty()) text += ' ';
      text += other && w % 3 == 0 ? kOther[r() % kOther.size()] : words[r() % words.size()];
    }
    if (r() % 50 == 0) text += " budget";
    if (s == 350 && index % 997 == 3) text += std::string(" ") + kRare;
    n.segments.push_back({s * 5.1, r() % 2 ? vuro::Note::Source::me : vuro::Note::Source::them, text + "."});
  }
  return n;
}

fs::path prepare(int count) {
  fs::path home = fs::temp_directory_path() / ("vuro-mcp-bench-" + std::to_string(count));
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
        vuro::Note n = makeNote(i, r, words);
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

// grep -rliF word folder, its output thrown away; wall seconds.
double grepOnce(const std::string& word, const fs::path& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string dir = folder.string();
  const char* argv[] = {"grep", "-rliF", word.c_str(), dir.c_str(), nullptr};
  auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "grep", &actions, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return seconds(start, Clock::now());
}

class Server {
 public:
  Server(const std::string& exe, const fs::path& home) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    m_pid = fork();
    if (m_pid == 0) {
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

  std::printf("%-7s %-26s %10s %10s %7s   %s\n", "notes", "call", "vuro ms", "grep ms", "ratio", "answer");
  for (int count : counts) {
    fs::path home = prepare(count);
    fs::path folder = home / "Library/Application Support/Vuro/Notes";
    Server server(exe, home);
    server.call(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
    // The id of the middle note (by listing) for get_note.
    vuro::Json listed = vuro::Json::parse(vuro::Json::parse(server.call(toolCall("list_notes", {{"limit", count}})))
                                              ["result"]["content"][0]["text"].get<std::string>());
    std::string someId = listed["notes"][listed["notes"].size() / 2]["id"];
    // Its real last part: part 1 says how many there are ("part 1 of N").
    std::string first = vuro::Json::parse(server.call(toolCall("get_note", {{"id", someId}})))["result"]["content"][0]["text"];
    auto of = first.find("(Transcript part 1 of ");
    int lastPart = of == std::string::npos ? 1 : std::atoi(first.c_str() + of + 22);
    struct Case {
      std::string name;
      std::string request;
      std::string grepWord;  // the word grep looks for in the same folder
    };
    std::vector<Case> cases = {
        {"list_notes", toolCall("list_notes", vuro::Json::object()), kRare},
        {"search_notes rare", toolCall("search_notes", {{"query", kRare}}), kRare},
        {"search_notes common", toolCall("search_notes", {{"query", kCommon}}), kCommon},
        {"search_notes non-ASCII", toolCall("search_notes", {{"query", "\u0411\u042e\u0414\u0416\u0415\u0422"}}), kNonAscii},
        {"get_note part 1", toolCall("get_note", {{"id", someId}}), ""},
        {"get_note last part", toolCall("get_note", {{"id", someId}, {"part", lastPart}}), ""},
    };
    for (const auto& c : cases) {
      std::string reply = server.call(c.request);  // warm-up, and the answer to show
      std::vector<double> mine, theirs;
      for (int run = 0; run < kRuns; ++run) {
        auto start = Clock::now();
        server.call(c.request);
        mine.push_back(seconds(start, Clock::now()));
        if (!c.grepWord.empty()) theirs.push_back(grepOnce(c.grepWord, folder));
      }
      vuro::Json r = vuro::Json::parse(reply)["result"];
      std::string text = r["content"][0]["text"];
      std::string answer;
      if (r["isError"] == true) answer = "refused: " + text;
      else if (text.starts_with("{")) answer = "total " + std::to_string(vuro::Json::parse(text)["total"].get<int>());
      else answer = std::to_string(text.size()) + " bytes";
      double m = median(mine) * 1000;
      if (theirs.empty()) {
        std::printf("%-7d %-26s %10.1f %10s %7s   %s\n", count, c.name.c_str(), m, "-", "-", answer.c_str());
      } else {
        double g = median(theirs) * 1000;
        std::printf("%-7d %-26s %10.1f %10.1f %6.2fx   %s\n", count, c.name.c_str(), m, g, m / g, answer.c_str());
      }
      std::fflush(stdout);
    }
    std::printf("%-7d %-26s %10.1f MiB\n", count, "peak memory (server)", server.finish());
  }
  return 0;
}
