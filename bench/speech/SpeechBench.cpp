// Figures for on-device speech, each next to its reference in the same run:
//   1. accuracy and speed: word error rate and real-time factor of `vuro --file --raw` and of
//      pocketsphinx_continuous over the recordings of pocketsphinx-testdata;
//   2. memory: resident size with the model prepared, and the peak of one `vuro --file` run;
//   3. release latency, twice: on this processor as it is, and with the recognizer's threads
//      pinned to one processor beside a busy loop (a slower or busier machine). A 7-second
//      recording is fed at real-time pace through live dictation and timed from the end of the
//      audio to the finished text, against decoding the whole file in the same conditions; with
//      how far behind the live decoder was at that moment and the live word error rate over all
//      recordings next to pocketsphinx_continuous's.
//   4. the vocabulary and the written text: dictation-style sentences spoken by two synthetic
//      voices, with and without the vocabulary (SentenceBench.cpp).
// Usage: vuro_speech_bench [--release | --sentences [--verbose]] [path/to/vuro]
//   (--release: only part 3; --sentences: only part 4)
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/speech/SentenceBench.h"
#include "core/async/ManualExecutor.h"
#include "dictation/LiveDictation.h"
#include "dictation/Transcriber.h"
#include "platform/fake/FakeAudioEngine.h"
#include "platform/linux/AudioFileReaderFfmpeg.h"
#include "platform/linux/SpeechPocketsphinx.h"

namespace fs = std::filesystem;
using namespace vuro;
using BenchClock = std::chrono::steady_clock;  // wall time of the benchmark itself

namespace {

const fs::path kData = "/usr/share/pocketsphinx/test/data";

double secondsSince(BenchClock::time_point t) { return std::chrono::duration<double>(BenchClock::now() - t).count(); }

struct Recording {
  fs::path file;
  std::vector<std::string> words;  // the reference transcript
  double seconds = 0;
};

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    if (w == "<s>" || w == "</s>" || w.front() == '(') continue;
    // Words only: the written text's end marks do not count here.
    while (!w.empty() && (w.back() == '.' || w.back() == '?')) w.pop_back();
    if (w.empty()) continue;
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return std::tolower(c); });
    words.push_back(w);
  }
  return words;
}

std::size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Transcripts of the form "<s> words </s> (id)", one per line.
std::vector<Recording> recordings(const fs::path& folder, const std::string& transcriptFile) {
  std::vector<Recording> out;
  std::ifstream in(folder / transcriptFile);
  for (std::string line; std::getline(in, line);) {
    auto open = line.rfind('('), close = line.rfind(')');
    if (open == std::string::npos || close < open) continue;
    Recording r;
    r.file = folder / (line.substr(open + 1, close - open - 1) + ".wav");
    r.words = wordsOf(line.substr(0, open));
    if (fs::exists(r.file)) out.push_back(r);
  }
  return out;
}

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs a command, returns its standard output and the wall time.
std::string run(const std::string& command, double& seconds) {
  auto t = BenchClock::now();
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  int status = pclose(pipe);
  seconds = secondsSince(t);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::cerr << "failed: " << command << "\n";
  return out;
}

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

template <class T>
Task<void> into(Task<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}

// How far pocketsphinx_continuous is from the transcripts: the reference for the word error rate.
struct Reference {
  std::size_t errors = 0, words = 0;
  double wer() const { return 100.0 * static_cast<double>(errors) / static_cast<double>(words); }
};

std::vector<Recording> allRecordings() {
  auto all = recordings(kData / "librivox", "transcription");
  auto cards = recordings(kData / "cards", "cards.transcription");
  all.insert(all.end(), cards.begin(), cards.end());
  return all;
}

Reference accuracyAndSpeed(const std::string& vuro, const fs::path& home) {
  auto all = allRecordings();
  AudioFileReaderFfmpeg reader;
  double audio = 0;
  for (auto& r : all) {
    std::size_t samples = 0;
    (void)reader.read(r.file, [&](std::span<const float> s) -> Result<void> {
      samples += s.size();
      return {};
    });
    r.seconds = static_cast<double>(samples) / 16000.0;
    audio += r.seconds;
  }

  struct Tool {
    std::string name;
    double seconds = 0;
    std::size_t errors = 0;
  };
  Tool ours{"vuro --file --raw"}, theirs{"pocketsphinx_continuous"};
  std::size_t reference = 0;
  const int rounds = 3;
  std::printf("%-45s %6s  %-8s %s\n", "recording", "audio", "tool", "heard");
  for (const auto& r : all) {
    reference += r.words.size();
    double bestOurs = 1e9, bestTheirs = 1e9;
    std::string heardOurs, heardTheirs;
    for (int round = 0; round < rounds; ++round) {
      double t = 0;
      std::string out = run("cd " + shellQuoted(home) + " && HOME=" + shellQuoted(home) + " " + shellQuoted(vuro) + " --file " +
                                shellQuoted(r.file) + " --raw",
                            t);
      bestOurs = std::min(bestOurs, t);
      auto colon = out.find("ms: ");
      heardOurs = colon == std::string::npos ? "" : out.substr(colon + 4);
      std::string ref = run("pocketsphinx_continuous -infile " + shellQuoted(r.file) + " -logfn /dev/null", t);
      bestTheirs = std::min(bestTheirs, t);
      heardTheirs = ref;
    }
    ours.seconds += bestOurs;
    theirs.seconds += bestTheirs;
    ours.errors += editDistance(r.words, wordsOf(heardOurs));
    theirs.errors += editDistance(r.words, wordsOf(heardTheirs));
    std::string shortName = r.file.filename().string();
    std::string a = heardOurs, b = heardTheirs;
    std::replace(a.begin(), a.end(), '\n', ' ');
    std::replace(b.begin(), b.end(), '\n', ' ');
    std::printf("%-45s %5.2fs  vuro     %s\n%-45s %6s  psphinx  %s\n", shortName.c_str(), r.seconds, a.c_str(), "", "",
                b.c_str());
  }
  std::printf("\n%zu recordings, %.1f s of speech, %zu reference words; best of %d runs, model load included\n",
              all.size(), audio, reference, rounds);
  for (const auto* t : {&ours, &theirs}) {
    std::printf("  %-26s WER %5.1f%%  (%zu errors)   time %6.2f s   real-time factor %.3f\n", t->name.c_str(),
                100.0 * static_cast<double>(t->errors) / static_cast<double>(reference), t->errors, t->seconds,
                t->seconds / audio);
  }
  std::printf("  ratio vuro / pocketsphinx_continuous: time %.2f, WER %s\n\n", ours.seconds / theirs.seconds,
              ours.errors <= theirs.errors ? "same or better" : "worse");
  return Reference{theirs.errors, reference};
}

// The recognizer seen from outside: how much audio has been through its search, and when the
// final search at the end of a recognition ran.
class Watched final : public SpeechRecognizer {
 public:
  explicit Watched(SpeechRecognizer& inner) : m_inner(inner) {}

  std::atomic<std::size_t> searched{0};
  std::atomic<BenchClock::rep> finishBegan{0}, finishEnded{0};

  std::optional<std::string> supportedLocale(const std::string& identifier) const override {
    return m_inner.supportedLocale(identifier);
  }
  bool hasModel(const std::string& locale) const override { return m_inner.hasModel(locale); }
  Result<void> prepare(const std::string& locale) override { return m_inner.prepare(locale); }
  Result<std::unique_ptr<Stream>> open(const std::string& locale, const std::vector<std::string>& vocabulary,
                                       OnRecognized onRecognized) override {
    auto inner = m_inner.open(locale, vocabulary, std::move(onRecognized));
    if (!inner) return inner.failure();
    searched = 0;
    return std::unique_ptr<Stream>(std::make_unique<WatchedStream>(*this, std::move(inner).value()));
  }

 private:
  class WatchedStream final : public Stream {
   public:
    WatchedStream(Watched& owner, std::unique_ptr<Stream> inner) : m_owner(owner), m_inner(std::move(inner)) {}
    Result<void> feed(std::span<const float> samples) override {
      auto r = m_inner->feed(samples);
      m_owner.searched += samples.size();
      return r;
    }
    Result<std::vector<Recognized>> finish() override {
      m_owner.finishBegan = BenchClock::now().time_since_epoch().count();
      auto r = m_inner->finish();
      m_owner.finishEnded = BenchClock::now().time_since_epoch().count();
      return r;
    }

   private:
    Watched& m_owner;
    std::unique_ptr<Stream> m_inner;
  };

  SpeechRecognizer& m_inner;
};

double msBetween(BenchClock::rep a, BenchClock::rep b) {
  return std::chrono::duration<double, std::milli>(BenchClock::duration(b - a)).count();
}

// Runs `f` with the calling thread on one processor; the threads it starts stay there.
template <class F>
auto onCpu(int cpu, F f) {
  cpu_set_t before, one;
  sched_getaffinity(0, sizeof before, &before);
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
  auto result = f();
  sched_setaffinity(0, sizeof before, &before);
  return result;
}

// The processor of this process that was idlest over a second, so that the slowed run is
// slowed by its own busy loop more than by whatever else the machine is doing.
int idlestCpu() {
  auto idleTimes = [] {
    std::vector<long long> idle;
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("cpu", 0) != 0 || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
      std::istringstream fields(line.substr(3));
      long long n = 0, user = 0, nice = 0, system = 0, idleTicks = 0;
      fields >> n >> user >> nice >> system >> idleTicks;
      if (idle.size() <= static_cast<std::size_t>(n)) idle.resize(static_cast<std::size_t>(n) + 1, 0);
      idle[static_cast<std::size_t>(n)] = idleTicks;
    }
    return idle;
  };
  auto before = idleTimes();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto after = idleTimes();
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  int best = 0;
  long long bestIdle = -1;
  for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
    if (!CPU_ISSET(static_cast<int>(i), &set)) continue;
    if (after[i] - before[i] > bestIdle) {
      bestIdle = after[i] - before[i];
      best = static_cast<int>(i);
    }
  }
  return best;
}

std::vector<float> samplesOf(const fs::path& file) {
  AudioFileReaderFfmpeg reader;
  std::vector<float> samples;
  (void)reader.read(file, [&](std::span<const float> s) -> Result<void> {
    samples.insert(samples.end(), s.begin(), s.end());
    return {};
  });
  return samples;
}

// The recording up to 50 ms after its last loud 10 ms (a tenth of the loudest one's level).
std::vector<float> clippedAfterSpeech(const std::vector<float>& samples) {
  const std::size_t window = 160;
  std::vector<double> levels;
  for (std::size_t i = 0; i + window <= samples.size(); i += window) {
    double sum = 0;
    for (std::size_t j = i; j < i + window; ++j) sum += static_cast<double>(samples[j]) * samples[j];
    levels.push_back(std::sqrt(sum / window));
  }
  double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  std::size_t last = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] > loudest / 10) last = i;
  }
  std::size_t end = std::min(samples.size(), (last + 1) * window + 800);
  return std::vector<float>(samples.begin(), samples.begin() + static_cast<long>(end));
}

struct LiveRun {
  double latency = 0;     // end of the audio to the finished text, ms
  double lag = 0;         // audio not yet through the search at the end of the audio, ms
  double drain = 0;       // end of the audio to the start of the final search, ms
  double finalSearch = 0; // the recognizer's finish(), ms
  double handBack = 0;    // end of the final search to the text on the main thread, ms
  std::string text;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Reference continuousReference() {
  Reference ref;
  for (const auto& r : allRecordings()) {
    double t = 0;
    ref.errors += editDistance(r.words, wordsOf(run("pocketsphinx_continuous -infile " + shellQuoted(r.file) +
                                                        " -logfn /dev/null", t)));
    ref.words += r.words.size();
  }
  return ref;
}

// Live dictation fed at real-time pace, on this processor as it is or with the recognizer on
// one processor beside a busy loop (`cpu` >= 0).
void releaseLatency(const char* name, int cpu, const Reference& reference) {
  const fs::path file = kData / "librivox" / "sense_and_sensibility_01_austen_64kb-0870.wav";
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);

  std::atomic<bool> stopBusy{false};
  std::thread busy;
  auto makePool = [] { return std::make_unique<WorkerPool>(2); };
  std::unique_ptr<WorkerPool> pool;
  if (cpu >= 0) {
    busy = onCpu(cpu, [&] {
      return std::thread([&] {
        while (!stopBusy.load(std::memory_order_relaxed)) {
        }
      });
    });
    pool = onCpu(cpu, makePool);
  } else {
    pool = makePool();
  }

  SpeechPocketsphinx pocketsphinx;
  (void)pocketsphinx.prepare("en-US");
  Watched speech(pocketsphinx);

  // Reference: the whole file decoded at once with the model already loaded, where the recognizer runs.
  AudioFileReaderFfmpeg reader;
  std::vector<double> whole;
  std::string wholeText;
  auto decodeWhole = [&] {
    auto t = BenchClock::now();
    wholeText = Transcriber::transcribe(pocketsphinx, reader, file, "en-US", {}).value();
    return secondsSince(t);
  };
  for (int i = 0; i < 3; ++i) whole.push_back(cpu >= 0 ? onCpu(cpu, decodeWhole) : decodeWhole());

  ManualExecutor executor;
  FakeAudioEngine engine(executor);
  engine.devicesAnswer.access = AudioAccess::granted;
  engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "usb", "microphone", {16000, 1})};
  engine.devicesAnswer.defaultSource = "mic";
  TaskScope scope(executor);
  auto pumpUntil = [&](auto done) {
    while (!done()) {
      // Sleeps rather than spins, so the waiting takes no processor from the recognizer.
      if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };

  // Blocks as a 48 kHz microphone gives them after conversion: 2048 frames / 3.
  const std::size_t block = 683;
  auto liveOnce = [&](const std::vector<float>& samples) {
    const double audioSeconds = static_cast<double>(samples.size()) / 16000.0;
    LiveDictation live(executor, *pool, engine, speech);
    live.start("en-US", {}, "auto", nullptr);
    std::optional<Result<void>> setup;
    scope.spawn(into(live.setup(), &setup));
    pumpUntil([&] { return setup.has_value(); });
    auto start = BenchClock::now();
    for (std::size_t i = 0; i < samples.size(); i += block) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(i) / 16000.0));
      AudioBlock b;
      b.format = {16000, 1};
      b.samples.assign(samples.begin() + static_cast<long>(i),
                       samples.begin() + static_cast<long>(std::min(samples.size(), i + block)));
      engine.deliver(b);
      executor.runUntilIdle();
    }
    std::this_thread::sleep_until(start + std::chrono::duration<double>(audioSeconds));
    executor.runUntilIdle();
    auto released = BenchClock::now();
    LiveRun r;
    r.lag = static_cast<double>(samples.size() - std::min(samples.size(), speech.searched.load())) / 16.0;
    std::optional<Result<std::string>> text;
    scope.spawn(into(live.finish(), &text));
    pumpUntil([&] { return text.has_value(); });
    auto done = BenchClock::now();
    r.latency = std::chrono::duration<double, std::milli>(done - released).count();
    r.drain = msBetween(released.time_since_epoch().count(), speech.finishBegan);
    r.finalSearch = msBetween(speech.finishBegan, speech.finishEnded);
    r.handBack = msBetween(speech.finishEnded, done.time_since_epoch().count());
    r.text = text->ok() ? text->value() : "error: " + text->failure().description();
    return r;
  };

  auto samples = samplesOf(file);
  std::vector<LiveRun> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(liveOnce(samples));
  // The harder case: the key let go at the last word, so its utterance is still open.
  auto clipped = clippedAfterSpeech(samples);
  std::vector<LiveRun> clippedRuns;
  for (int i = 0; i < 3; ++i) clippedRuns.push_back(liveOnce(clipped));

  // The word error rate of live dictation over every recording (the first run above counts for its file).
  std::size_t errors = 0, words = 0;
  for (const auto& r : allRecordings()) {
    std::string heard = r.file == file ? runs.front().text : liveOnce(samplesOf(r.file)).text;
    errors += editDistance(r.words, wordsOf(heard));
    words += r.words.size();
  }

  auto figureOf = [](const std::vector<LiveRun>& of, double LiveRun::*field) {
    std::vector<double> v;
    for (const auto& r : of) v.push_back(r.*field);
    return v;
  };
  auto figure = [&](double LiveRun::*field) { return figureOf(runs, field); };
  auto latencies = figure(&LiveRun::latency), lags = figure(&LiveRun::lag);
  double wholeMs = median(whole) * 1000;
  double wer = 100.0 * static_cast<double>(errors) / static_cast<double>(words);
  std::printf("release latency, %s run (load average %s)\n", name, load.c_str());
  std::printf("  %.1f s recording at real-time pace in %zu-frame blocks of 16 kHz, 5 runs\n",
              static_cast<double>(samples.size()) / 16000.0, block);
  std::printf("  release latency, end of audio to text: median %.0f ms, worst %.0f ms\n", median(latencies),
              *std::max_element(latencies.begin(), latencies.end()));
  std::printf("  lag at release (audio not yet searched): median %.0f ms, worst %.0f ms\n", median(lags),
              *std::max_element(lags.begin(), lags.end()));
  std::printf("  of which, median: %.1f ms to drain the queue, %.1f ms final search, %.1f ms hand-back\n",
              median(figure(&LiveRun::drain)), median(figure(&LiveRun::finalSearch)),
              median(figure(&LiveRun::handBack)));
  auto clippedLatency = figureOf(clippedRuns, &LiveRun::latency);
  std::printf("  released at the last word (%.2f s, the trailing pause cut off), 3 runs: median %.0f ms, worst %.0f ms;\n"
              "    lag %.0f ms, final search %.1f ms (medians)\n",
              static_cast<double>(clipped.size()) / 16000.0, median(clippedLatency),
              *std::max_element(clippedLatency.begin(), clippedLatency.end()),
              median(figureOf(clippedRuns, &LiveRun::lag)), median(figureOf(clippedRuns, &LiveRun::finalSearch)));
  // Above 1, no live decoder could keep up with the speech in these conditions.
  std::printf("  whole-file decode (model loaded):        median %.0f ms (real-time factor %.2f)\n", wholeMs,
              wholeMs / 1000 / (static_cast<double>(samples.size()) / 16000.0));
  std::printf("  ratio release / whole-file decode:       %.3f\n", median(latencies) / wholeMs);
  std::printf("  live WER over %zu words: %.1f%%  (%zu errors; pocketsphinx_continuous %.1f%%)\n", words, wer, errors,
              reference.wer());
  std::printf("  live heard:  %s\n  whole heard: %s\n\n", runs.front().text.c_str(), wholeText.c_str());

  stopBusy = true;
  if (busy.joinable()) busy.join();
}

void memory(const std::string& vuro, const fs::path& home) {
  long before = statusKb("VmRSS:");
  SpeechPocketsphinx speech;
  (void)speech.prepare("en-US");
  long prepared = statusKb("VmRSS:");
  AudioFileReaderFfmpeg reader;
  (void)Transcriber::transcribe(speech, reader, kData / "librivox" / "sense_and_sensibility_01_austen_64kb-0870.wav",
                                "en-US", {});
  long peak = statusKb("VmHWM:");
  std::printf("memory\n  this process: %.1f MB before, %.1f MB with the model prepared (+%.1f MB), peak %.1f MB after a decode\n",
              before / 1024.0, prepared / 1024.0, (prepared - before) / 1024.0, peak / 1024.0);
  double t = 0;
  std::string out = run("cd " + shellQuoted(home) + " && HOME=" + shellQuoted(home) + " /usr/bin/time -f '%M' " + shellQuoted(vuro) +
                            " --file " + shellQuoted(kData / "librivox" / "sense_and_sensibility_01_austen_64kb-0870.wav") +
                            " --raw 2>&1 >/dev/null",
                        t);
  std::printf("  vuro --file --raw, peak resident: %.1f MB (target < 150 MB)\n", std::atol(out.c_str()) / 1024.0);
  out = run("/usr/bin/time -f '%M' pocketsphinx_continuous -logfn /dev/null -infile " +
                shellQuoted(kData / "librivox" / "sense_and_sensibility_01_austen_64kb-0870.wav") + " 2>&1 >/dev/null",
            t);
  std::printf("  pocketsphinx_continuous, peak resident: %.1f MB\n\n", std::atol(out.c_str()) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VURO_EXE
  std::string vuro = VURO_EXE;
#else
  std::string vuro = "vuro";
#endif
  bool releaseOnly = false, sentencesOnly = false, verbose = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--release") {
      releaseOnly = true;
    } else if (std::string(argv[i]) == "--sentences") {
      sentencesOnly = true;
    } else if (std::string(argv[i]) == "--verbose") {
      verbose = true;
    } else {
      vuro = argv[i];
    }
  }
  if (sentencesOnly) {
    bench::vocabularyFigures(editDistance, verbose);
    return 0;
  }
  fs::path home = fs::temp_directory_path() / ("vuro-speech-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  Reference reference;
  if (releaseOnly) {
    reference = continuousReference();
  } else {
    memory(vuro, home);  // first, so nothing else has grown the heap yet
    reference = accuracyAndSpeed(vuro, home);
  }
  releaseLatency("normal", -1, reference);
  const int cpu = idlestCpu();
  std::string slowed = "slowed (recognizer on processor " + std::to_string(cpu) + " beside a busy loop)";
  releaseLatency(slowed.c_str(), cpu, reference);
  if (!releaseOnly) bench::vocabularyFigures(editDistance, verbose);
  fs::remove_all(home);
}
