// Figures for on-device speech, each next to its reference in the same run:
//   1. accuracy and speed: word error rate and real-time factor of `vuro --file --raw` and of
//      pocketsphinx_continuous over the recordings of pocketsphinx-testdata;
//   2. release latency: a 7-second recording fed at real-time pace through live dictation,
//      from the end of the audio to the finished text, against decoding the whole file;
//   3. memory: resident size with the model prepared, and the peak of one `vuro --file` run.
// Usage: vuro_speech_bench [path/to/vuro]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

void accuracyAndSpeed(const std::string& vuro, const fs::path& home) {
  auto all = recordings(kData / "librivox", "transcription");
  auto cards = recordings(kData / "cards", "cards.transcription");
  all.insert(all.end(), cards.begin(), cards.end());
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
}

void releaseLatency() {
  const fs::path file = kData / "librivox" / "sense_and_sensibility_01_austen_64kb-0870.wav";
  AudioFileReaderFfmpeg reader;
  std::vector<float> samples;
  (void)reader.read(file, [&](std::span<const float> s) -> Result<void> {
    samples.insert(samples.end(), s.begin(), s.end());
    return {};
  });
  const double audioSeconds = static_cast<double>(samples.size()) / 16000.0;

  SpeechPocketsphinx speech;
  (void)speech.prepare("en-US");

  // Reference: the whole file decoded at once with the model already loaded.
  std::vector<double> whole;
  std::string wholeText;
  for (int i = 0; i < 3; ++i) {
    auto t = BenchClock::now();
    wholeText = Transcriber::transcribe(speech, reader, file, "en-US", {}).value();
    whole.push_back(secondsSince(t));
  }
  std::sort(whole.begin(), whole.end());

  ManualExecutor executor;
  WorkerPool pool(2);
  FakeAudioEngine engine(executor);
  engine.devicesAnswer.access = AudioAccess::granted;
  engine.devicesAnswer.sources = {FakeAudioEngine::source("mic", "usb", "microphone", {16000, 1})};
  engine.devicesAnswer.defaultSource = "mic";
  TaskScope scope(executor);
  auto pumpUntil = [&](auto done) {
    while (!done()) {
      if (executor.runUntilIdle() == 0) std::this_thread::yield();
    }
  };

  // Blocks as a 48 kHz microphone gives them after conversion: 2048 frames / 3.
  const std::size_t block = 683;
  std::vector<double> latencies;
  std::string liveText;
  for (int run = 0; run < 5; ++run) {
    LiveDictation live(executor, pool, engine, speech);
    live.start("en-US", {}, "auto", nullptr);
    std::optional<Result<void>> setup;
    scope.spawn(into(live.setup(), &setup));
    pumpUntil([&] { return setup.has_value(); });
    auto start = BenchClock::now();
    for (std::size_t i = 0, n = 0; i < samples.size(); i += block, ++n) {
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
    std::optional<Result<std::string>> text;
    scope.spawn(into(live.finish(), &text));
    pumpUntil([&] { return text.has_value(); });
    latencies.push_back(secondsSince(released));
    liveText = text->ok() ? text->value() : "error: " + text->failure().description();
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("release latency, %.1f s recording at real-time pace, %zu-frame blocks of 16 kHz\n", audioSeconds, block);
  std::printf("  live dictation, end of audio to text: median %.0f ms, worst %.0f ms (5 runs)\n",
              latencies[2] * 1000, latencies.back() * 1000);
  std::printf("  whole-file decode (model loaded):      median %.0f ms\n", whole[1] * 1000);
  std::printf("  ratio live release / whole-file decode: %.3f\n", latencies[2] / whole[1]);
  std::printf("  live heard:  %s\n  whole heard: %s\n\n", liveText.c_str(), wholeText.c_str());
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
  if (argc > 1) vuro = argv[1];
  fs::path home = fs::temp_directory_path() / ("vuro-speech-bench-" + std::to_string(::getpid()));
  fs::create_directories(home);
  memory(vuro, home);  // first, so nothing else has grown the heap yet
  accuracyAndSpeed(vuro, home);
  releaseLatency();
  fs::remove_all(home);
}
